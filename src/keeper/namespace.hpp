// The namespace of the inner keeper, made all or nothing: a child in a user, PID and mount namespace of its
// own, whose id maps we write from outside (a process of the owner's, outside, needs no privilege inside),
// and which mounts a /proc of its own, so that the numbers that its processes see in /proc are the ones that
// they are known by. Nothing else of the file system changes.
#pragma once

#include <sys/types.h>

#include <optional>

namespace vesk_keeper {

struct Namespace {
    bool inside;  // we are the inner keeper, the first process of the namespace
    pid_t leader; // for the warden, outside: the inner keeper
    int channel;  // between the two, theirs alone
};

// Gives none where any step fails, having left no child behind; then nothing has changed.
std::optional<Namespace> make_namespace();

} // namespace vesk_keeper
