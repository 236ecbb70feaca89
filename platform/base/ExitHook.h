// A clean-up tied to the library it is compiled into: it runs at process exit or when the
// library is unloaded, whichever comes first. A bare atexit in a library is not tied to the
// library under every runtime (sanitizer runtimes honour the tie only in this form).
#pragma once

extern "C" {
int __cxa_atexit(void (*handler)(void*), void* argument, void* library);
extern void* __dso_handle;
}

namespace kxhtl {

// Registers `handler`; true when it will run. Handlers registered later run earlier, so a
// hook registered after the objects its clean-up uses were made runs while they still exist.
inline bool atExitOrUnload(void (*handler)(void*)) {
  return __cxa_atexit(handler, nullptr, &__dso_handle) == 0;
}

}  // namespace kxhtl
