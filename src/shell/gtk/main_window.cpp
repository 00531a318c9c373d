/*
 * Builds the window for the application's own page and adapts WebKit's browser habits to it. The
 * constructor creates the view, hands it to the window, the transport and the file drops, connects
 * the handlers and only then loads the page. The handlers trim the context menu, retitle script
 * dialogs and reload the page after a crash, while `is_own_page` decides which addresses may load.
 */
#include "shell/gtk/main_window.hpp"

#include "shell/gtk/schemes.hpp"
#include "support/environment.hpp"

namespace vesk_core::shell {
namespace {

// Lets WebKitWebDriver, which started us, drive the view.
void offer_to_automation(WebKitWebContext* context, WebKitWebView* view) {
    auto started = [](WebKitWebContext*, WebKitAutomationSession* session, WebKitWebView* view) {
        Owned<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
        webkit_automation_session_set_application_info(session, info.get());
        // A session asks for a view to work in; it gets the existing one, not a new one.
        auto give_view = [](WebKitAutomationSession*, WebKitWebView* view) { return view; };
        connect(session, "create-web-view", give_view, view);
    };
    connect(context, "automation-started", started, view);
    webkit_web_context_set_automation_allowed(context, true);
}

WebKitWebView* create_view(WebKitWebContext* context) {
    // Only the exact value "1" turns automation on. The view has to know when it is created, since
    // the property cannot be changed afterwards.
    gboolean automated = environment_variable("VESK_AUTOMATION") == "1";
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "is-controlled-by-automation", automated, nullptr));
    if (automated)
        offer_to_automation(context, view);
    webkit_settings_set_javascript_can_access_clipboard(webkit_web_view_get_settings(view), true);
    return view;
}

// A reload, or a jump within the page. Frames are held to this too, so no frame shows anything foreign.
bool is_own_page(std::string_view, std::string_view url) {
    // Compares everything before the first '#': the page's address followed by "#top" passes,
    // while the same address with "?a=1" added does not. Without a '#', `find` gives npos and the
    // whole address is compared.
    return url.substr(0, url.find('#')) == page_url;
}

bool belongs_to_a_browser(WebKitContextMenuItem* item) {
    switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
    case WEBKIT_CONTEXT_MENU_ACTION_STOP:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
        return true;
    default:
        return false;
    }
}

// Takes out the entries that could do nothing here.
gboolean trim_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, void*) {
    // Runs from the last entry to the first, because a removal shifts the entries after it. With
    // three entries it visits 2, 1 and 0, and an empty menu ends the loop at once.
    for (auto position = webkit_context_menu_get_n_items(menu); position-- > 0;) {
        auto* item = webkit_context_menu_get_item_at_position(menu, position);
        if (belongs_to_a_browser(item))
            webkit_context_menu_remove(menu, item);
    }
    // False lets WebKit show what is left of the menu.
    return false;
}

// WebKit heads `alert` and `prompt` with "JavaScript - " and the page's address, which tell the user nothing.
void retitle_prompt(GtkWidget* widget, void*) {
    if (GTK_IS_LABEL(widget) &&
        std::string_view(gtk_label_get_text(GTK_LABEL(widget))).starts_with("JavaScript - "))
        gtk_label_set_text(GTK_LABEL(widget), g_get_application_name());
    // Goes down the whole widget tree. `gtk_container_forall` also visits the internal children
    // that `gtk_container_foreach` leaves out.
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), retitle_prompt, nullptr);
}

gboolean on_prompt(WebKitWebView* view, WebKitScriptDialog*, void*) {
    // The dialog's widgets do not exist yet: WebKit makes them after this handler returns false.
    // The queued job runs once they are there.
    post([view] { retitle_prompt(GTK_WIDGET(view), nullptr); });
    return false;
}

// The data is safe on the native side, so a page that crashed is simply loaded again; one that crashes at
// once every time is not.
void reload_after_crash(WebKitWebView* view, WebKitWebProcessTerminationReason, void*) {
    static std::optional<std::chrono::steady_clock::time_point> last_crash;
    auto now = std::chrono::steady_clock::now();
    // Stores this crash and gets the one before it. Crashes at 0 and 20 seconds both lead to a
    // reload; with crashes at 0 and 3 seconds, the second only leaves a warning.
    auto previous = std::exchange(last_crash, now);
    if (previous && now - *previous < std::chrono::seconds(5))
        return warn("the page keeps crashing");
    // `data()` passes no length, so `page_url` must be followed by a null character.
    webkit_web_view_load_uri(view, page_url.data());
}

} // namespace

// `window_` has to be the first member: the transport and the drops are built from its view, and
// members are initialised in the order of their declaration.
MainWindow::MainWindow(const Application& application, WebKitWebContext* context,
                       std::function<void()> on_closed)
    : window_(WebWindow::create({.label = std::string(main_label),
                                 .title = application.configuration.product_name,
                                 .size = application.configuration.size,
                                 .may_navigate = is_own_page,
                                 .on_closed = std::move(on_closed)},
                                create_view(context))),
      transport_(application, window_->view()), drops_(GTK_WIDGET(window_->view())) {
    auto minimum = application.configuration.minimum_size;
    // The minimum is set on the view, so it holds for the page's area and not for the window with
    // its frame.
    gtk_widget_set_size_request(GTK_WIDGET(window_->view()), minimum.width, minimum.height);
    connect(window_->view(), "context-menu", trim_menu);
    connect(window_->view(), "script-dialog", on_prompt);
    connect(window_->view(), "web-process-terminated", reload_after_crash);
    // Comes last, so that the transport, the drops and the handlers are in place before the page
    // starts to load.
    window_->load(std::string(page_url));
}

} // namespace vesk_core::shell
