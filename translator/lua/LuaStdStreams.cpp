// The standard streams as our copies of the Lua archives see them: the build renamed their
// references to libc's stdin, stdout and stderr, which a shared object cannot reach
// PC-relative. Here they are libc's pointers, taken when the library loads.
#include <stdio.h>

extern "C" {
__attribute__((visibility("hidden"))) FILE* kxxlatorlua_stdin = stdin;
__attribute__((visibility("hidden"))) FILE* kxxlatorlua_stdout = stdout;
__attribute__((visibility("hidden"))) FILE* kxxlatorlua_stderr = stderr;
}
