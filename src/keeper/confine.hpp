// What keeps the keeper out of the reach of what it keeps: a user and PID namespace of its own where the
// system lets anyone make one, no tracing and no opening of its memory or descriptors, none of the C
// library's own signals, and a process limit that leaves the user's desktop room to start processes of its
// own.
#pragma once

namespace vesk_keeper {

// No process of the user but root may trace us, or open our memory or descriptors, from here on. A child
// is the same until it runs another program.
void shut_out_tracers();

// The two signals that the C library keeps for itself, and lets no mask block, ignored; a child that is about
// to run another program sets them back with `default_library_signals`.
void ignore_library_signals();
void default_library_signals();

// Lowers the process limit for us and all that we start below the user's own, by a reserve, so that a
// program that starts all it may leaves the user's other programs room to start theirs.
void leave_room_for_the_desktop();

enum class Namespace {
    none,    // the system refuses: nothing changed
    entered, // our next child is the first process of a PID namespace of its own
    broken,  // made, but our own ids could not be mapped into it
};

// A user namespace that maps us to ourselves, and a PID namespace for our next child, owned by it.
Namespace enter_namespace();

} // namespace vesk_keeper
