/* Between the libc wrappers (C) and the simulated driver's state (C++). */
#ifndef KXSIM_HOOKS_H
#define KXSIM_HOOKS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Room for a redirected path: the root plus a path of PATH_MAX. */
#define KXSIM_PATH_BUFFER 8192

/* 0: use the path as it is; 1: use `out`; a negative errno: fail with it (a redirected
   path while no root lives, or the probe path). A NULL path is left as it is. */
int kxsim_redirect(const char* path, char* out, size_t outSize);
/* The same for a glob pattern: the root is escaped, and its plain text goes to `root` so
   the wrapper can shorten the matches back into system paths. */
int kxsim_redirectPattern(const char* pattern, char* out, size_t outSize, char* root, size_t rootSize);

/* A descriptor was opened on `hostPath`; recorded when it is a simulated device file. */
void kxsim_noteOpen(const char* hostPath, int fd);
/* Forgets the descriptor; called before the real close. */
void kxsim_noteClose(int fd);
int kxsim_isDeviceFd(int fd);
/* Serves one ioctl on a simulated device file; sets errno on -1. */
int kxsim_ioctl(int fd, unsigned long request, void* argument);
/* 1 when the system call (memfd_create 319, mbind 237) is to fail with ENOSYS. */
int kxsim_syscallUnsupported(long number);
/* Records an mbind call's mode, first mask word and maxnode. */
void kxsim_noteMbind(long mode, const unsigned long* mask, unsigned long maxnode);
/* Counts one probe; returns the errno the probe fails with. */
int kxsim_probe(void);

#ifdef __cplusplus
}
#endif

#endif
