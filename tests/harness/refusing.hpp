// A system that refuses one call, as a container's seccomp profile may, for what one thread starts.
#pragma once

#include "harness/expect.hpp"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <thread>

namespace vesk_core {

struct Refusal {
    long call;          // its number
    int argument = -1;  // which argument decides, -1 for none
    unsigned value = 0; // refused when the argument has any of these bits, or equals it
    bool any_bit = false;
    int error = 0;
};

// Runs the function on a thread of its own under the filter, which binds whatever that thread starts.
template <typename Function>
void under_filter(std::span<sock_filter> filter, Function&& function) {
    std::thread([&] {
        sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
        // Root may filter without giving up what set-user-ID programs gain, which some tests need.
        if (geteuid() != 0) {
            ASSERT_EQ(prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), 0);
        }
        ASSERT_EQ(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program), 0);
        function();
    }).join();
}

// Runs the function on a thread of its own, whose processes get the error for the call.
template <typename Function>
void refusing(const Refusal& refusal, Function&& function) {
    auto test = refusal.any_bit ? BPF_JSET : BPF_JEQ;
    bool by_argument = refusal.argument >= 0;
    auto argument = offsetof(seccomp_data, args) + 8 * static_cast<unsigned>(std::max(0, refusal.argument));
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(refusal.call), 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<unsigned>(argument)),
        BPF_JUMP(BPF_JMP | static_cast<unsigned short>(test) | BPF_K, by_argument ? refusal.value : 0U, 1,
                 static_cast<unsigned char>(by_argument ? 0 : 1)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(refusal.error)),
    };
    under_filter(filter, std::forward<Function>(function));
}

} // namespace vesk_core
