// The primary selection stays the user's. WebKit makes any selection in a page the primary one, also one that
// a script made, or that the agent's actions led to, which count as a person's gesture; the page script
// cannot guard every such path. So the primary selection that this process takes while a guarded view is
// open, and no person's input reached a view just before, is given back to the text it held. For the GUI
// thread.
#pragma once

#include <gtk/gtk.h>

namespace vesk_core::shell {

// Input that reaches the view counts as a person's selecting; a guarded view is watched until it is
// destroyed.
void watch_primary_selection(GtkWidget* view, bool guarded);

} // namespace vesk_core::shell
