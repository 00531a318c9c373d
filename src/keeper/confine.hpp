// What keeps the keeper out of the reach of what it keeps: no tracing and no opening of its memory or
// descriptors, no signal that it does not act on, and a process limit that leaves the machine room to start
// processes of its own. Each gives whether the system did it, with errno set where it did not.
#pragma once

namespace vesk_keeper {

// No process of the user but root may trace us, or open our memory or descriptors, from here on. A child
// is the same until it runs another program.
bool shut_out_tracers();

// Every signal ignored but SIGCHLD and those given, which stay as they are: the system drops an ignored
// signal as it is sent, so none waits for us, however many are sent. The C library's own two are among them.
bool ignore_signals_but(int handled);
// All of them as a program expects them, for a child that is about to run one.
void default_all_signals();

// Lowers the process limit for us and all that we start below what the user, the system and our control
// group let exist at once, by a reserve, so that a program that starts all it may leaves the user's other
// programs, and the machine's, room to start theirs.
bool leave_room_for_the_desktop();

} // namespace vesk_keeper
