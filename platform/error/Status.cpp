#include "platform/error/Status.h"

#include <cstdlib>
#include <cstring>

#include "platform/error/ApalStatus.h"
#include "platform/error/JsonDetail.h"

namespace {

constexpr uint32_t kMaxTextLength = 0x7FFFFFFD;

// Length of the record's text, never reading past its capacity. False when the
// record has no text or the text is not terminated inside its buffer.
bool boundedTextLength(const kxerr_Status* status, size_t* length) {
  if (status->json == nullptr || status->capacity == 0) return false;
  const void* nul = memchr(status->json, '\0', status->capacity);
  if (nul == nullptr) return false;
  *length = static_cast<size_t>(static_cast<const char*>(nul) - status->json);
  return true;
}

// A caller's allocator may leave out the zero fill or the sentinel, and the writers
// look for room up to the sentinel: the layout is laid again after each of its calls.
// False when the text is not terminated with room for the sentinel.
bool restoreLayout(kxerr_Status* status) {
  size_t length = 0;
  if (!boundedTextLength(status, &length) || length + 2 > status->capacity) return false;
  memset(status->json + length + 1, 0, status->capacity - 2 - length);
  status->json[status->capacity - 1] = 'J';
  return true;
}

bool ensureCapacity(kxerr_Status* status, uint32_t needed) {
  if (status->json != nullptr && status->capacity >= needed) return true;
  if (status->reallocJson == nullptr) return false;
  if (!status->reallocJson(status, needed) || status->json == nullptr || status->capacity < needed)
    return false;
  restoreLayout(status);  // a text that cannot be laid out is replaced or refused by the caller
  return true;
}

// Replaces the destination's text with a copy of `text` (length known).
bool replaceText(kxerr_Status* destination, const char* text, size_t length) {
  if (length > kMaxTextLength) return false;
  if (!ensureCapacity(destination, static_cast<uint32_t>(length + 2))) return false;
  return kxerr_jsonInitBuffer(destination->json, destination->capacity, text) != nullptr;
}

// Copies the source's text into the destination; a source text that is not
// terminated inside its own buffer is refused rather than over-read.
bool copyText(kxerr_Status* destination, const kxerr_Status* source) {
  size_t length = 0;
  if (!boundedTextLength(source, &length)) return false;
  return replaceText(destination, source->json, length);
}

kxerr_JsonGrowCallback growFor(kxerr_Status* status) {
  return kxerr_JsonGrowCallback{&kxerr_statusGrowCallback, status};
}

}  // namespace

extern "C" {

bool kxerr_defaultRealloc(kxerr_Status* status, uint32_t newCapacity) {
  if (newCapacity == 0) {
    free(status->json);
    status->json = nullptr;
    status->capacity = 0;
    return true;
  }
  if (status->json != nullptr && newCapacity <= status->capacity) return true;
  if (newCapacity >= 0x80000000u) return false;

  uint32_t size = 512;
  while (size < newCapacity) size <<= 1;
  char* buffer = static_cast<char*>(malloc(size));
  if (buffer == nullptr) return false;

  size_t length = 0;
  if (boundedTextLength(status, &length) && length + 2 <= size) {
    memcpy(buffer, status->json, length);
    memset(buffer + length, 0, size - length);
    buffer[size - 1] = 'J';
  } else {
    kxerr_jsonInitBuffer(buffer, size, "{}");
  }
  free(status->json);
  status->json = buffer;
  status->capacity = size;
  return true;
}

bool kxerr_setCode(kxerr_Status* status, int32_t code) {
  if (!kxerr::codeTakes(status->code, code)) return false;
  status->code = code;
  if (status->json != nullptr && status->capacity >= 4) {
    kxerr_jsonInitBuffer(status->json, status->capacity, "{}");
  }
  return true;
}

bool kxerr_setCodeWithLocation(kxerr_Status* status, int32_t code, const kxerr_SourceLocation* site,
                               bool* jsonWritten) {
  if (!kxerr_setCode(status, code)) {
    if (jsonWritten != nullptr) *jsonWritten = true;
    return false;
  }
  char* cursor = kxerr_setJson(status, nullptr) != nullptr ? kxerr_getJsonCursor(status, 2) : nullptr;
  if (site != nullptr) {
    cursor = kxerr_addStringMember(status, cursor, "error_constant",
                                   site->errorConstant != nullptr ? site->errorConstant : "");
    cursor = kxerr_addSourceLocation(status, cursor, site);
  }
  if (jsonWritten != nullptr) *jsonWritten = cursor != nullptr;
  return true;
}

char* kxerr_setJson(kxerr_Status* status, const char* text) {
  if (text == nullptr) text = "{}";
  const size_t length = strlen(text);
  if (length > kMaxTextLength) return nullptr;
  if (!ensureCapacity(status, static_cast<uint32_t>(length + 2))) return nullptr;
  return kxerr_jsonInitBuffer(status->json, status->capacity, text);
}

char* kxerr_getJsonCursor(kxerr_Status* status, uint32_t n) {
  if (n > kMaxTextLength) return nullptr;
  if (!ensureCapacity(status, n + 2)) return nullptr;
  size_t length = 0;
  if (!boundedTextLength(status, &length)) return nullptr;
  char* text = status->json;
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
  if (*text != '{' && *text != '[') return nullptr;
  return const_cast<char*>(kxerr_jsonContainerEnd(text));
}

char* kxerr_growJson(kxerr_Status* status, char* cursor) {
  if (status->json == nullptr || status->capacity == 0 || status->reallocJson == nullptr) return nullptr;
  if (cursor == nullptr || cursor < status->json || cursor >= status->json + status->capacity) return nullptr;
  const uint32_t before = status->capacity;
  const uint64_t wanted = 2ull * before - 2;
  // A wish of 0 would free the text; one that is no larger could never end a writer's retry loop.
  if (wanted <= before || wanted > 0xFFFFFFFFull) return nullptr;
  const size_t offset = static_cast<size_t>(cursor - status->json);
  if (!status->reallocJson(status, static_cast<uint32_t>(wanted)) || status->json == nullptr) return nullptr;
  // A caller's allocator that reports success without growing would make the writers retry forever.
  if (status->capacity <= before || !restoreLayout(status)) return nullptr;
  return status->json + offset;
}

char* kxerr_statusGrowCallback(char* cursor, void* context) {
  return kxerr_growJson(static_cast<kxerr_Status*>(context), cursor);
}

char* kxerr_addStringMember(kxerr_Status* status, char* cursor, const char* key, const char* value) {
  return kxerr_jsonAddString(cursor, key, value, growFor(status));
}

char* kxerr_addSourceLocation(kxerr_Status* status, char* cursor, const kxerr_SourceLocation* site) {
  cursor = kxerr_jsonAddString(cursor, "file", site->file != nullptr ? site->file : "", growFor(status));
  cursor = kxerr_jsonAddInt(cursor, "line", site->line, growFor(status));
  if (site->component != nullptr) {
    cursor = kxerr_jsonAddString(cursor, "component", site->component, growFor(status));
  }
  return cursor;
}

bool kxerr_copyStatus(kxerr_Status* destination, const kxerr_Status* source) {
  if (destination == source) return true;
  if (source->capacity == 0 || source->json == nullptr) {
    kxerr::releaseStatus(*destination);
  } else if (!copyText(destination, source)) {
    return false;
  }
  destination->code = source->code;
  return true;
}

bool kxerr_mergeStatus(kxerr_Status* destination, const kxerr_Status* source, bool* jsonCopied) {
  bool copied = true;
  const bool taken = destination != source && kxerr_setCode(destination, source->code);
  if (taken && source->json != nullptr) copied = copyText(destination, source);
  if (jsonCopied != nullptr) *jsonCopied = copied;
  return taken;
}

bool kxerr_mergeStatusMove(kxerr_Status* destination, kxerr_Status* source, bool* jsonCopied) {
  bool copied = true;
  const bool taken = destination != source && kxerr_setCode(destination, source->code);
  if (taken) {
    if (destination->reallocJson == source->reallocJson) {
      kxerr::releaseStatus(*destination);
      destination->json = source->json;
      destination->capacity = source->json != nullptr ? source->capacity : 0;
      source->json = nullptr;
      source->capacity = 0;
    } else if (source->json != nullptr) {
      copied = copyText(destination, source);
    } else {
      copied = kxerr_setJson(destination, nullptr) != nullptr;
    }
  }
  if (jsonCopied != nullptr) *jsonCopied = copied;
  return taken;
}

}  // extern "C"
