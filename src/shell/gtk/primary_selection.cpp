#include "shell/gtk/primary_selection.hpp"

#include "shell/gtk/gui_thread.hpp"

#include <map>

namespace vesk_core::shell {
namespace {

// How long after a person's input a new selection counts as theirs, in microseconds. A drag that selects
// keeps sending motion, and WebKit makes the selection the primary one as it goes.
constexpr gint64 moment_of_input = 1'000'000;

struct Primary {
    std::string held; // the text of the last primary selection that was let stand
    gint64 last_input = 0;
    std::map<GtkWidget*, std::function<void()>> guarded; // with what each is told
    bool giving_back = false;
};

Primary& primary() {
    static Primary state;
    return state;
}

GtkClipboard* clipboard() {
    return gtk_clipboard_get(GDK_SELECTION_PRIMARY);
}

void keep_text() {
    auto received = [](GtkClipboard*, const char* text, void*) { primary().held = text ? text : ""; };
    gtk_clipboard_request_text(clipboard(), received, nullptr);
}

void changed(GtkClipboard*, GdkEvent*, void*) {
    auto& state = primary();
    if (std::exchange(state.giving_back, false))
        return;
    // Only a window of this process is found as the owner; one of another program is the user's.
    bool taken_here = gdk_selection_owner_get(GDK_SELECTION_PRIMARY) != nullptr;
    bool by_hand = g_get_monotonic_time() - state.last_input < moment_of_input;
    if (state.guarded.empty() || by_hand || !taken_here)
        return keep_text();
    if (state.guarded.size() == 1)
        state.guarded.begin()->second();
    if (state.held.empty())
        return gtk_clipboard_clear(clipboard());
    state.giving_back = true;
    gtk_clipboard_set_text(clipboard(), state.held.c_str(), -1);
}

bool is_input(const GdkEvent* event) {
    constexpr auto buttons = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK;
    switch (event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
        return true;
    case GDK_MOTION_NOTIFY:
        return (event->motion.state & buttons) != 0;
    default:
        return false;
    }
}

} // namespace

void watch_primary_selection(GtkWidget* view, std::function<void()> on_taken) {
    static bool watching = [] {
        connect(clipboard(), "owner-change", changed);
        keep_text();
        return true;
    }();
    (void)watching;
    auto input = [](GtkWidget*, GdkEvent* event, void*) -> gboolean {
        if (is_input(event))
            primary().last_input = g_get_monotonic_time();
        return false;
    };
    connect(view, "event", input);
    if (!on_taken)
        return;
    primary().guarded.emplace(view, std::move(on_taken));
    auto destroyed = [](GtkWidget* gone, void*) { primary().guarded.erase(gone); };
    connect(view, "destroy", destroyed);
}

} // namespace vesk_core::shell
