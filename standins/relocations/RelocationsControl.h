// Test control of the installation-relocation library stand-in (libkxrelocations.so.0).
// A test links the target `kxrelocations` to reach these functions; the product's
// dlopen("libkxrelocations.so.0") then finds the same, already loaded library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxrelocsim {

// Every name answers 0 (keep the default) until told otherwise.
void reset();
// `name` answers `result`; with a result above 0, `text` is copied into the caller's
// buffer (cut to fit, NUL-terminated).
void setAnswer(const char* name, int32_t result, const char* text = "");
// `name` answers 1 after filling the caller's whole buffer with `fill`, leaving no NUL
// inside it: a misbehaving library.
void setUnterminatedAnswer(const char* name, char fill);
// The names asked for, in order, and the buffer sizes the caller announced.
std::vector<std::string> askedNames();
std::vector<int32_t> announcedSizes();

}  // namespace kxrelocsim
