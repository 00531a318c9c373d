// A top-level window around one web view, and the list of those that are open. For the GUI thread, except
// where a comment says otherwise.
#pragma once

#include "shell/gtk/gui_thread.hpp"
#include "shell/window.hpp"

#include <webkit2/webkit2.h>

namespace vesk_core::shell {

class WebWindow {
public:
    // The window owns the view and loads nothing yet. It lives at least until it has closed.
    static std::shared_ptr<WebWindow> create(WindowOptions options, WebKitWebView* view);
    // For any thread.
    static std::shared_ptr<WebWindow> find(std::string_view label);
    static void destroy_all();
    // Whether the window whose view started the download lets it go on. For a window that refuses them, the
    // download is told of; it is for the caller to cancel it.
    static bool may_download(WebKitDownload* download);

    WebWindow(WindowOptions options, WebKitWebView* view);

    // Both are null once the window has closed.
    GtkWindow* frame() const { return frame_; }
    WebKitWebView* view() const { return view_; }
    // For any thread.
    std::stop_token closed() const { return closed_.get_token(); }

    void load(const std::string& url);
    // A startup id, for a focused window, names the launch that asked for it, so that the desktop lets it
    // take the focus.
    void appear(Appearance appearance, std::string_view startup_id = {});

private:
    void watch_navigation();
    void watch_loads();
    void watch_dialogs();
    void watch_requests();
    void watch_closing();
    void keep_clipboard();
    void keep_primary_selection();
    bool allows(WebKitPolicyDecision* decision) const;
    bool shows(WebKitResponsePolicyDecision* decision) const;
    void refuse(const Refusal& refusal) const;
    void notify(LoadNotice::Phase phase);
    void end();

    WindowOptions options_;
    GtkWindow* frame_;
    WebKitWebView* view_;
    OptionalText load_error_;
    OptionalText certificate_error_; // why the load that is failing refused the site's certificate
    bool loading_ = false;
    std::stop_source closed_;
};

// Brings a window, also a minimised one, to the front with the focus. The startup id is as for `appear`.
void bring_forward(GtkWindow* window, std::string_view startup_id);

// The parent of dialogs; null when it has closed.
GtkWindow* main_frame();

// Runs the script in the view's main frame, before the scripts of every page.
void add_initialisation_script(WebKitWebView* view, const std::string& script);

} // namespace vesk_core::shell
