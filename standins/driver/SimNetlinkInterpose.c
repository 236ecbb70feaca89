/* libc wrappers of the simulated generic netlink: the socket calls the notification reader
   makes. Everything that is not a simulated socket reaches the real libc function. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <linux/netlink.h>
#include <stddef.h>
#include <sys/socket.h>

#include "SimNetlinkHooks.h"

/* Default visibility makes each wrapper an exported dynamic symbol, so the dynamic linker can bind
   the program's socket calls here ahead of libc. For each wrapper, KXSIM_NL_REAL looks the real
   function up with RTLD_NEXT, which is the next definition after this object. It caches the
   pointer with acquire and release atomics, so two threads making a first call at once both store
   the same pointer. */
#define KXSIM_EXPORT __attribute__((visibility("default")))

/* Resolves the next definition (the real libc one) once. */
#define KXSIM_NL_REAL(name, type)                              \
  static type real_##name;                                     \
  type real = __atomic_load_n(&real_##name, __ATOMIC_ACQUIRE); \
  if (real == NULL) {                                          \
    real = (type)dlsym(RTLD_NEXT, #name);                      \
    __atomic_store_n(&real_##name, real, __ATOMIC_RELEASE);    \
  }

typedef int (*socket_t)(int, int, int);
KXSIM_EXPORT int socket(int domain, int type, int protocol) {
  /* Only generic-netlink sockets are simulated. Other netlink protocols and other families go to
     libc unchanged. */
  if (domain == AF_NETLINK && protocol == NETLINK_GENERIC) return kxsim_netlinkSocket(type);
  KXSIM_NL_REAL(socket, socket_t)
  return real(domain, type, protocol);
}

typedef int (*bind_t)(int, const struct sockaddr*, socklen_t);
KXSIM_EXPORT int bind(int fd, const struct sockaddr* address, socklen_t length) {
  /* The lock-free descriptor check runs first, so a bind on an ordinary socket costs only that
     check before reaching libc. */
  if (kxsim_isNetlinkFd(fd)) return kxsim_netlinkBind(fd, address, length);
  KXSIM_NL_REAL(bind, bind_t)
  return real(fd, address, length);
}

typedef int (*getsockname_t)(int, struct sockaddr*, socklen_t*);
KXSIM_EXPORT int getsockname(int fd, struct sockaddr* address, socklen_t* length) {
  if (kxsim_isNetlinkFd(fd)) return kxsim_netlinkGetsockname(fd, address, length);
  KXSIM_NL_REAL(getsockname, getsockname_t)
  return real(fd, address, length);
}

typedef int (*getsockopt_t)(int, int, int, void*, socklen_t*);
KXSIM_EXPORT int getsockopt(int fd, int level, int name, void* value, socklen_t* length) {
  int result = 0;
  /* A return of 0 from the hook means the option is not simulated. The call then goes on to libc
     with the same descriptor, even though the socket is simulated. */
  if (kxsim_isNetlinkFd(fd) && kxsim_netlinkGetsockopt(fd, level, name, value, length, &result))
    return result;
  KXSIM_NL_REAL(getsockopt, getsockopt_t)
  return real(fd, level, name, value, length);
}

typedef int (*setsockopt_t)(int, int, int, const void*, socklen_t);
KXSIM_EXPORT int setsockopt(int fd, int level, int name, const void* value, socklen_t length) {
  int result = 0;
  if (kxsim_isNetlinkFd(fd) && kxsim_netlinkSetsockopt(fd, level, name, value, length, &result))
    return result;
  KXSIM_NL_REAL(setsockopt, setsockopt_t)
  return real(fd, level, name, value, length);
}

typedef ssize_t (*recvmsg_t)(int, struct msghdr*, int);
KXSIM_EXPORT ssize_t recvmsg(int fd, struct msghdr* message, int flags) {
  /* Reads on a simulated socket are answered entirely by the simulator and never reach libc. */
  if (kxsim_isNetlinkFd(fd)) return kxsim_netlinkRecvmsg(fd, message, flags);
  KXSIM_NL_REAL(recvmsg, recvmsg_t)
  return real(fd, message, flags);
}
