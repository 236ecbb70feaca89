/* libc wrappers of the simulated kernel driver. glibc's own internal calls never come
   here, so each public entry point the product (or its libraries) calls has a wrapper. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <glob.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SimHooks.h"
#include "SimNetlinkHooks.h"

/* Gives each wrapper default visibility so its symbol is exported from the shared object and takes
   precedence over the libc definition, even when the build hides symbols by default. */
#define KXSIM_EXPORT __attribute__((visibility("default")))

/* Resolves the next definition (the real libc one) once. */
#define KXSIM_REAL(name, type)                                 \
  static type real_##name;                                     \
  type real = __atomic_load_n(&real_##name, __ATOMIC_ACQUIRE); \
  if (real == NULL) {                                          \
    real = (type)dlsym(RTLD_NEXT, #name);                      \
    __atomic_store_n(&real_##name, real, __ATOMIC_RELEASE);    \
  }

/* Sets `use` to the path to hand on, or returns the failure. */
#define KXSIM_REDIRECT(path, buffer, use, failure)            \
  char buffer[KXSIM_PATH_BUFFER];                             \
  const char* use = (path);                                   \
  {                                                           \
    int how_ = kxsim_redirect((path), buffer, sizeof buffer); \
    if (how_ < 0) {                                           \
      errno = -how_;                                          \
      return failure;                                         \
    }                                                         \
    if (how_ > 0) use = buffer;                               \
  }

/* O_TMPFILE contains the O_DIRECTORY bit, so the test masks with all of O_TMPFILE and compares, so
   that a plain O_DIRECTORY open is not taken for one that carries a mode argument; only these two
   cases read the variadic mode. */
static int needsMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

/* The open family is resolved through this variadic type, and the wrapper passes the mode as a
   third argument (0 when the flags do not need it). */
typedef int (*open_t)(const char*, int, ...);
typedef int (*openat_t)(int, const char*, int, ...);
typedef int (*open2_t)(const char*, int);

/* Defines open and open64 alike: it reads the optional mode, redirects the path, calls the real
   function on the redirected path, and records each descriptor it gets so that later ioctl and
   close calls can recognise a simulated device file. */
#define KXSIM_OPEN_WRAPPER(name)                            \
  KXSIM_EXPORT int name(const char* path, int flags, ...) { \
    mode_t mode = 0;                                        \
    if (needsMode(flags)) {                                 \
      va_list arguments;                                    \
      va_start(arguments, flags);                           \
      mode = va_arg(arguments, mode_t);                     \
      va_end(arguments);                                    \
    }                                                       \
    KXSIM_REDIRECT(path, buffer, use, -1)                   \
    KXSIM_REAL(name, open_t)                                \
    int fd = real(use, flags, mode);                        \
    if (fd >= 0) kxsim_noteOpen(use, fd);                   \
    return fd;                                              \
  }

/* Each expansion has its own static real_ pointer, so open and open64 each resolve their own libc
   symbol. */
KXSIM_OPEN_WRAPPER(open)
KXSIM_OPEN_WRAPPER(open64)

#define KXSIM_OPENAT_WRAPPER(name)                                         \
  KXSIM_EXPORT int name(int directory, const char* path, int flags, ...) { \
    mode_t mode = 0;                                                       \
    if (needsMode(flags)) {                                                \
      va_list arguments;                                                   \
      va_start(arguments, flags);                                          \
      mode = va_arg(arguments, mode_t);                                    \
      va_end(arguments);                                                   \
    }                                                                      \
    KXSIM_REDIRECT(path, buffer, use, -1)                                  \
    KXSIM_REAL(name, openat_t)                                             \
    int fd = real(directory, use, flags, mode);                            \
    if (fd >= 0) kxsim_noteOpen(use, fd);                                  \
    return fd;                                                             \
  }

KXSIM_OPENAT_WRAPPER(openat)
KXSIM_OPENAT_WRAPPER(openat64)

/* Fortified callers arrive here when the flags are not constant. */
KXSIM_EXPORT int __open_2(const char* path, int flags);
KXSIM_EXPORT int __open64_2(const char* path, int flags);

/* The fortified entries take no mode, so the wrapper forwards only path and flags; a successful
   open is recorded in the same way as by open. */
#define KXSIM_OPEN2_WRAPPER(name)                      \
  KXSIM_EXPORT int name(const char* path, int flags) { \
    KXSIM_REDIRECT(path, buffer, use, -1)              \
    KXSIM_REAL(name, open2_t)                          \
    int fd = real(use, flags);                         \
    if (fd >= 0) kxsim_noteOpen(use, fd);              \
    return fd;                                         \
  }

KXSIM_OPEN2_WRAPPER(__open_2)
KXSIM_OPEN2_WRAPPER(__open64_2)

typedef FILE* (*fopen_t)(const char*, const char*);

KXSIM_EXPORT FILE* fopen(const char* path, const char* mode) {
  /* A failed redirection returns NULL with errno set, as fopen itself does on failure. */
  KXSIM_REDIRECT(path, buffer, use, NULL)
  KXSIM_REAL(fopen, fopen_t)
  return real(use, mode);
}

KXSIM_EXPORT FILE* fopen64(const char* path, const char* mode) {
  KXSIM_REDIRECT(path, buffer, use, NULL)
  KXSIM_REAL(fopen64, fopen_t)
  return real(use, mode);
}

/* Shortens every match under the root back into the system path, in place, so that the
   real globfree still frees the same blocks. */
static void stripRoot(char** paths, size_t count, const char* root) {
  /* strlen is taken before the checks, so root must always be a valid string, even when there are
     no paths. */
  const size_t rootLength = strlen(root);
  /* An empty root would match every path, so nothing is shortened. */
  if (paths == NULL || rootLength == 0) return;
  /* count covers the gl_offs leading slots as well, and those hold NULL, which the test below
     skips. */
  for (size_t i = 0; i < count; ++i) {
    char* path = paths[i];
    /* The character after the root must be '/': with root "/r", "/r/dev/x" becomes "/dev/x", but
       "/rx/dev" is left as it is; entries already shortened by an earlier GLOB_APPEND call no
       longer begin with the root and stay unchanged. */
    if (path != NULL && strncmp(path, root, rootLength) == 0 && path[rootLength] == '/') {
      /* The source and destination overlap, so memmove is used; the +1 moves the terminator as
         well, and the block keeps its original start for globfree. */
      memmove(path, path + rootLength, strlen(path + rootLength) + 1);
    }
  }
}

typedef int (*glob_t_fn)(const char*, int, int (*)(const char*, int), glob_t*);
typedef int (*glob64_t_fn)(const char*, int, int (*)(const char*, int), glob64_t*);

/* When redirection fails, the result looks like an empty search: with GLOB_APPEND the earlier
   matches stay untouched, and with GLOB_DOOFFS the caller's gl_offs is kept. For GLOB_NOSPACE and
   GLOB_ABORTED, gl_pathv can still hold partial matches, so those are shortened too. */
#define KXSIM_GLOB_WRAPPER(name, record, fn)                                                                 \
  KXSIM_EXPORT int name(const char* pattern, int flags, int (*onError)(const char*, int), record* matches) { \
    char buffer[KXSIM_PATH_BUFFER];                                                                          \
    char root[KXSIM_PATH_BUFFER];                                                                            \
    const char* use = pattern;                                                                               \
    int how = kxsim_redirectPattern(pattern, buffer, sizeof buffer, root, sizeof root);                      \
    if (how < 0) {                                                                                           \
      if ((flags & GLOB_APPEND) == 0) {                                                                      \
        matches->gl_pathc = 0;                                                                               \
        matches->gl_pathv = NULL;                                                                            \
        if ((flags & GLOB_DOOFFS) == 0) matches->gl_offs = 0;                                                \
      }                                                                                                      \
      return GLOB_NOMATCH;                                                                                   \
    }                                                                                                        \
    if (how > 0) use = buffer;                                                                               \
    KXSIM_REAL(name, fn)                                                                                     \
    int result = real(use, flags, onError, matches);                                                         \
    if (how > 0 && (result == 0 || result == GLOB_NOSPACE || result == GLOB_ABORTED)) {                      \
      stripRoot(matches->gl_pathv, matches->gl_offs + matches->gl_pathc, root);                              \
    }                                                                                                        \
    return result;                                                                                           \
  }

KXSIM_GLOB_WRAPPER(glob, glob_t, glob_t_fn)
KXSIM_GLOB_WRAPPER(glob64, glob64_t, glob64_t_fn)

typedef int (*stat_t)(const char*, struct stat*);
typedef int (*stat64_t)(const char*, struct stat64*);

/* The stat family only redirects the path; no descriptor results, so nothing is recorded. */
KXSIM_EXPORT int stat(const char* path, struct stat* out) {
  KXSIM_REDIRECT(path, buffer, use, -1)
  KXSIM_REAL(stat, stat_t)
  return real(use, out);
}
KXSIM_EXPORT int lstat(const char* path, struct stat* out) {
  KXSIM_REDIRECT(path, buffer, use, -1)
  KXSIM_REAL(lstat, stat_t)
  return real(use, out);
}
KXSIM_EXPORT int stat64(const char* path, struct stat64* out) {
  KXSIM_REDIRECT(path, buffer, use, -1)
  KXSIM_REAL(stat64, stat64_t)
  return real(use, out);
}
KXSIM_EXPORT int lstat64(const char* path, struct stat64* out) {
  KXSIM_REDIRECT(path, buffer, use, -1)
  KXSIM_REAL(lstat64, stat64_t)
  return real(use, out);
}

typedef int (*access_t)(const char*, int);
/* access, like the other path-only wrappers, fails with the errno from kxsim_redirect before libc
   is reached. */
KXSIM_EXPORT int access(const char* path, int mode) {
  KXSIM_REDIRECT(path, buffer, use, -1)
  KXSIM_REAL(access, access_t)
  return real(use, mode);
}

typedef DIR* (*opendir_t)(const char*);
KXSIM_EXPORT DIR* opendir(const char* path) {
  KXSIM_REDIRECT(path, buffer, use, NULL)
  KXSIM_REAL(opendir, opendir_t)
  return real(use);
}

typedef int (*mkdir_t)(const char*, mode_t);
/* Creating a directory under a redirected path creates it under the root. */
KXSIM_EXPORT int mkdir(const char* path, mode_t mode) {
  KXSIM_REDIRECT(path, buffer, use, -1)
  KXSIM_REAL(mkdir, mkdir_t)
  return real(use, mode);
}

typedef int (*path_t)(const char*);
KXSIM_EXPORT int unlink(const char* path) {
  KXSIM_REDIRECT(path, buffer, use, -1)
  KXSIM_REAL(unlink, path_t)
  return real(use);
}
KXSIM_EXPORT int rmdir(const char* path) {
  KXSIM_REDIRECT(path, buffer, use, -1)
  KXSIM_REAL(rmdir, path_t)
  return real(use);
}

typedef int (*rename_t)(const char*, const char*);
/* Both paths are redirected independently, each into its own buffer, so a move can cross the root;
   if either redirection fails, the real rename is never called. */
KXSIM_EXPORT int rename(const char* from, const char* to) {
  KXSIM_REDIRECT(from, fromBuffer, fromUse, -1)
  KXSIM_REDIRECT(to, toBuffer, toUse, -1)
  KXSIM_REAL(rename, rename_t)
  return real(fromUse, toUse);
}

typedef ssize_t (*readlink_t)(const char*, char*, size_t);
/* Only the link's own path is redirected; the target text returned in out is passed through
   unchanged. */
KXSIM_EXPORT ssize_t readlink(const char* path, char* out, size_t size) {
  KXSIM_REDIRECT(path, buffer, use, -1)
  KXSIM_REAL(readlink, readlink_t)
  return real(use, out, size);
}

typedef int (*inotify_add_watch_t)(int, const char*, uint32_t);
/* The watch is placed on the redirected path; the events report names relative to it. */
KXSIM_EXPORT int inotify_add_watch(int fd, const char* path, uint32_t mask) {
  KXSIM_REDIRECT(path, buffer, use, -1)
  KXSIM_REAL(inotify_add_watch, inotify_add_watch_t)
  return real(fd, use, mask);
}

typedef int (*ioctl_t)(int, unsigned long, ...);
KXSIM_EXPORT int ioctl(int fd, unsigned long request, ...) {
  /* Exactly one pointer-sized argument is always read, because the simulated handlers take at most
     one argument. */
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  /* The probe request on descriptor -1 never reaches the kernel: it always fails, with the errno
     that kxsim_probe counts and chooses. */
  if (fd == -1 && request == 0x4B585349ul) {
    errno = kxsim_probe();
    return -1;
  }
  /* Only descriptors recorded by the open wrappers go to the simulation; all others reach the real
     ioctl. */
  if (kxsim_isDeviceFd(fd)) {
    int registration = 0;
    /* The netlink hook is asked first; if it claims the request, its result is returned as is and
       the driver model is never consulted. */
    if (kxsim_netlinkIoctl(fd, request, argument, &registration)) return registration;
    return kxsim_ioctl(fd, request, argument);
  }
  KXSIM_REAL(ioctl, ioctl_t)
  return real(fd, request, argument);
}

/* Only memfd_create and mbind are looked at; libstdc++ issues futex calls through here too,
   and every other number goes on unchanged. */
typedef long (*syscall_t)(long, ...);
/* Six longs are always taken, the most that any Linux system call uses, so any number can be
   forwarded with its arguments unchanged. */
KXSIM_EXPORT long syscall(long number, ...) {
  va_list args;
  va_start(args, number);
  long a[6];
  for (int i = 0; i < 6; ++i) a[i] = va_arg(args, long);
  va_end(args);
  /* For mbind (237), a[2] is the mode, a[3] the node mask and a[4] maxnode; it is recorded even
     when the call is then made to fail. */
  if (number == 237) kxsim_noteMbind(a[2], (const unsigned long*)a[3], (unsigned long)a[4]);
  /* memfd_create (319) and mbind can be made to fail with ENOSYS, as on a kernel without them, so
     that the caller's fallback path runs. */
  if ((number == 319 || number == 237) && kxsim_syscallUnsupported(number)) {
    errno = ENOSYS;
    return -1;
  }
  KXSIM_REAL(syscall, syscall_t)
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

typedef int (*close_t)(int);
KXSIM_EXPORT int close(int fd) {
  /* Forget the descriptor first: once closed, another thread may get the number back. */
  kxsim_noteClose(fd);
  /* The netlink side also forgets the descriptor before the number can be reused. */
  kxsim_netlinkNoteClose(fd);
  KXSIM_REAL(close, close_t)
  return real(fd);
}
