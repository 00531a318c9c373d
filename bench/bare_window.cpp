// The floor of the window's benchmarks: WebKitGTK with nothing of ours around it.
//
//     bare_window [URL]
//
// It shows the address, or else one button, at the main window's size, and prints "painted" after the first
// frame. `webkit.messageHandlers.echo.postMessage(value)` resolves with the value. With VESK_AUTOMATION set,
// WebKitWebDriver can drive it.
#include "shell/gtk/gui_thread.hpp"

#include <webkit2/webkit2.h>

#include <iostream>

using vesk_core::shell::connect;

namespace {

constexpr auto one_button = "<!doctype html><button>Button</button>";
// An animation frame callback runs just before its frame is painted, so the message waits for a
// timer set inside it, which fires as a later task.
constexpr auto report_paint = "requestAnimationFrame(() => setTimeout(() => "
                              "webkit.messageHandlers.painted.postMessage(0)))";

// The handler for a new session answers its "create-web-view" with this same view, so a driver
// steers the window already on screen and no second one opens.
void offer_to_automation(WebKitWebView* view) {
    auto started = [](WebKitWebContext*, WebKitAutomationSession* session, WebKitWebView* view) {
        webkit_automation_session_set_application_info(session, webkit_application_info_new());
        connect(
            session, "create-web-view", [](void*, WebKitWebView* view) { return view; }, view);
    };
    connect(webkit_web_view_get_context(view), "automation-started", started, view);
    webkit_web_context_set_automation_allowed(webkit_web_view_get_context(view), true);
}

void add_handlers(WebKitUserContentManager* content) {
    auto echo = [](void*, JSCValue* value, WebKitScriptMessageReply* reply) -> gboolean {
        webkit_script_message_reply_return_value(reply, value);
        // True tells WebKit that the reply is taken care of.
        return true;
    };
    // Both signals are connected before the handlers are registered, so no message can arrive with
    // nobody listening.
    connect(content, "script-message-with-reply-received::echo", echo);
    connect(content, "script-message-received::painted", [] { std::cout << "painted" << std::endl; });
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "echo", nullptr);
    webkit_user_content_manager_register_script_message_handler(content, "painted");
    // Only the top frame gets the script, so frames inside a page print nothing; each further page
    // load prints again.
    webkit_user_content_manager_add_script(
        content, webkit_user_script_new(report_paint, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr));
}

} // namespace

int main(int argc, char** argv) {
    gtk_init(nullptr, nullptr);
    // Only the variable's presence counts: an empty value or "0" turns automation on too.
    gboolean automated = g_getenv("VESK_AUTOMATION") != nullptr;
    // This property can be set only during construction, hence g_object_new.
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "is-controlled-by-automation", automated, nullptr));
    if (automated)
        offer_to_automation(view);
    // Must precede the load, as user scripts go only into documents loaded after they were added.
    add_handlers(webkit_web_view_get_user_content_manager(view));
    argc > 1 ? webkit_web_view_load_uri(view, argv[1]) : webkit_web_view_load_html(view, one_button, nullptr);

    auto* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1320, 840);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // Without this, gtk_main would keep running after the window is closed.
    connect(window, "destroy", gtk_main_quit);
    gtk_widget_show_all(window);
    gtk_main();
}
