// The primary selection stays the user's. WebKit makes any selection in a page the primary one, also one that
// a script made, or that the agent's actions led to, which count as a person's gesture; the page script
// cannot guard every such path. So the primary selection that this process takes while a guarded view is
// open, and no person's input reached a view just before, is given back to the text it held. For the GUI
// thread.
#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace vesk_core::shell {

// Input that reaches the view counts as a person's selecting. A view with `on_taken` is guarded until it is
// destroyed; while it is the only one, it is told of each selection given back, which can only be its own.
void watch_primary_selection(GtkWidget* view, std::function<void()> on_taken);

} // namespace vesk_core::shell
