// A system that refuses to make namespaces, as a container's seccomp profile does, for what one thread
// starts.
#pragma once

#include "harness/refusing.hpp"

#include <sched.h>

#include <cerrno>

namespace vesk_core {

// Runs the function on a thread of its own, whose processes may make no user namespace: unshare and clone
// with CLONE_NEWUSER fail with EPERM, and clone3, whose flags a filter cannot read, with ENOSYS.
template <typename Function>
void without_namespaces(Function&& function) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 6, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_unshare, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_NEWUSER, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
    };
    under_filter(filter, std::forward<Function>(function));
}

} // namespace vesk_core
