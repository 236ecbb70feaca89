/* Between the netlink libc wrappers (C) and the simulated netlink's state (C++). */
#ifndef KXSIM_NETLINK_HOOKS_H
#define KXSIM_NETLINK_HOOKS_H

#include <sys/socket.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Descriptor of a simulated netlink socket (lock-free check). */
int kxsim_isNetlinkFd(int fd);
/* socket(AF_NETLINK, type, NETLINK_GENERIC): a new simulated socket, or -1 with errno. */
int kxsim_netlinkSocket(int type);
int kxsim_netlinkBind(int fd, const struct sockaddr* address, socklen_t length);
int kxsim_netlinkGetsockname(int fd, struct sockaddr* address, socklen_t* length);
/* 1 when the option is simulated and *result holds the call's result; 0: pass it on. */
int kxsim_netlinkGetsockopt(int fd, int level, int name, void* value, socklen_t* length, int* result);
int kxsim_netlinkSetsockopt(int fd, int level, int name, const void* value, socklen_t length, int* result);
ssize_t kxsim_netlinkRecvmsg(int fd, struct msghdr* message, int flags);
/* Forgets the socket (and closes the simulator's end); called before the real close. */
void kxsim_netlinkNoteClose(int fd);
/* 1 when `request` is a registration ioctl and *result holds the call's result (errno set
   on -1); 0: not one of them. Only called for simulated device files. */
int kxsim_netlinkIoctl(int fd, unsigned long request, void* argument, int* result);

#ifdef __cplusplus
}
#endif

#endif
