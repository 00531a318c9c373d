// What is on its way to the main window's page: events and replies, in the order in which they were sent.
//
// Each script call costs the page far more than an event does. So the events that come while it is busy with
// one call go together in the next, and a reply never finds thousands of calls queued before it.
#pragma once

#include <functional>
#include <string_view>

namespace vesk_core::shell {

// Any thread may call both.
void send_event(std::string_view event, std::string_view payload);
// The job hands the reply over, on the GUI thread.
void send_reply(std::function<void()> job);

} // namespace vesk_core::shell
