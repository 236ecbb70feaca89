// The translator record that crosses the boundary, the two registration lists filled while
// the library loads, and the built-in default translator.
#pragma once

#include <cstdint>

#include "kxxlator.h"
#include "platform/error/Status.h"

namespace kxxlator {

using Translator = ::kxxlator_Translator;
using Allocator = ::kxxlator_Allocator;
static_assert(sizeof(Translator) == 32, "the public part is 32 bytes");

constexpr uint32_t kTranslatorStructSize = 32;

using TranslatorFactory = Translator* (*)(const char* name, const char* registrationInfo,
                                          kxerr_Status* status);

// Nodes of circular, doubly linked, intrusive lists; a head links to itself when empty.
struct TranslatorRegistration {
  TranslatorRegistration* next;
  TranslatorRegistration* previous;
  const char* name;
  TranslatorFactory factory;
};
struct BuiltInTranslatorRegistration {
  BuiltInTranslatorRegistration* next;
  BuiltInTranslatorRegistration* previous;
  const char* name;
  const char* registrationInfo;
  TranslatorFactory factory;
};

// What the factory export searches.
extern TranslatorRegistration exportedTranslators;
// Registration data for readers of it; nothing here searches it.
extern BuiltInTranslatorRegistration builtInTranslators;

// Appends at the tail / unlinks; a node links to itself once unlinked.
template <class Node>
void linkAtTail(Node& head, Node& node) {
  node.next = &head;
  node.previous = head.previous;
  head.previous->next = &node;
  head.previous = &node;
}
template <class Node>
void unlink(Node& node) {
  node.previous->next = node.next;
  node.next->previous = node.previous;
  node.next = &node;
  node.previous = &node;
}

// The factory export's body.
Translator* exportedCreate(const char* name, const char* registrationInfo, kxerr_Status* status);

extern Translator defaultTranslator;
Translator* createDefaultTranslator(const char* name, const char* registrationInfo, kxerr_Status* status);
char* defaultGetStaticDesc(Translator* self, int32_t code, uint32_t langAde, Allocator allocator,
                           void* context, kxerr_Status* status);

// Copies text (length + 1 bytes) into memory from the caller's allocator. NULL when the
// allocator left an error; an allocator that gives NULL without one gets -52000 here.
char* copyToCallerMemory(const char* text, size_t length, Allocator allocator, void* context,
                         kxerr_Status* status);

}  // namespace kxxlator
