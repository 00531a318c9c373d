/*
 * Puts a WebKit view in a GTK window and turns what its page does into calls of the functions in
 * the window's options. The map of open windows owns each window by its label, while the signal
 * handlers hold a plain pointer to it. When GTK destroys the frame, end disconnects those
 * handlers, takes the window out of the map and sends the last notices. Whether `on_refusal` is
 * set decides much of the behaviour: with it, downloads, printing and file choosers are refused
 * and reported, and without it they are mostly left to WebKit.
 */
#include "shell/gtk/web_window.hpp"

#include "embedded/resources.hpp"
#include "shell/gtk/primary_selection.hpp"
#include "support/guarded.hpp"

#include <algorithm>
#include <array>

namespace vesk_core::shell {
namespace {

// The transparent comparison lets find look up a string_view without building a string.
Guarded<std::map<std::string, std::shared_ptr<WebWindow>, std::less<>>> open_windows;

std::string address_of(WebKitWebView* view) {
    const char* url = webkit_web_view_get_uri(view);
    return url ? url : "";
}

} // namespace

std::shared_ptr<WebWindow> WebWindow::create(WindowOptions options, WebKitWebView* view) {
    auto window = std::make_shared<WebWindow>(std::move(options), view);
    // The label must not be in use: emplace leaves an entry that is already there, and the new
    // window would then have no owner in the map.
    open_windows.lock()->emplace(window->options_.label, window);
    return window;
}

std::shared_ptr<WebWindow> WebWindow::find(std::string_view label) {
    // The lock ends with the function, but the pointer returned keeps the window object alive even
    // if it is closed meanwhile. Its view and frame are null from then on.
    auto windows = open_windows.lock();
    auto found = windows->find(label);
    return found == windows->end() ? nullptr : found->second;
}

void WebWindow::destroy_all() {
    // Destroying a frame runs end, which locks the map and removes the entry. The loop therefore
    // goes over a copy, which also keeps each window alive until the loop is over.
    for (const auto& [label, window] : open_windows.copy())
        gtk_widget_destroy(GTK_WIDGET(window->frame_));
}

// Only a page that the user can see may save a file, to the downloads folder, and only in a window that lets
// its pages download.
bool WebWindow::may_download(WebKitDownload* download) {
    auto* view = webkit_download_get_web_view(download);
    if (!view || !gtk_widget_is_visible(GTK_WIDGET(view)))
        return false;
    // Again over a copy, so that the map is not locked while `on_refusal` runs, which may itself
    // look up a window.
    for (const auto& [label, window] : open_windows.copy())
        if (window->view_ == view && window->options_.on_refusal) {
            const char* url = webkit_uri_request_get_uri(webkit_download_get_request(download));
            window->refuse({.kind = Refusal::Kind::download, .url = url ? url : ""});
            return false;
        }
    return true;
}

WebWindow::WebWindow(WindowOptions options, WebKitWebView* view)
    : options_(std::move(options)), frame_(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))), view_(view) {
    gtk_window_set_title(frame_, lossy_utf8(options_.title).c_str());
    gtk_window_set_default_size(frame_, options_.size.width, options_.size.height);
    // In a group of its own, a dialog over one window leaves the others usable.
    Object<GtkWindowGroup> group(gtk_window_group_new());
    gtk_window_group_add_window(group.get(), frame_);

    gtk_container_add(GTK_CONTAINER(frame_), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    if (!options_.initialisation_script.empty())
        add_initialisation_script(view_, options_.initialisation_script);

    // These connect their handlers with this object as the data, and end finds them again by that
    // pointer.
    watch_navigation();
    watch_loads();
    watch_dialogs();
    watch_requests();
    watch_closing();
    keep_primary_selection();
}

void WebWindow::load(const std::string& url) {
    webkit_web_view_load_uri(view_, lossy_utf8(url).c_str());
}

void WebWindow::appear(Appearance appearance, std::string_view startup_id) {
    // Set before the window is shown, because GTK reads it at the moment of mapping.
    gtk_window_set_focus_on_map(frame_, appearance == Appearance::focused);
    // A hidden page plays no sound, and a later call with another appearance lets it be heard
    // again.
    webkit_web_view_set_is_muted(view_, appearance == Appearance::hidden);
    switch (appearance) {
    case Appearance::hidden:
        // Realised, its page is laid out at the window's size all the same.
        gtk_widget_realize(GTK_WIDGET(frame_));
        return gtk_widget_hide(GTK_WIDGET(frame_));
    case Appearance::unfocused:
        return gtk_widget_show(GTK_WIDGET(frame_));
    case Appearance::focused:
        return bring_forward(frame_, startup_id);
    }
}

void bring_forward(GtkWindow* window, std::string_view startup_id) {
    // Set before the window is presented, so that the window manager can tie it to the launch that
    // asked for it and let it take the focus.
    if (!startup_id.empty())
        gtk_window_set_startup_id(window, lossy_utf8(startup_id).c_str());
    gtk_window_deiconify(window);
    gtk_window_present(window);
}

void WebWindow::watch_navigation() {
    // False leaves the decision to WebKit, which goes on as usual. What is left over is ignored: a
    // response not to be shown, a navigation not allowed, and a request for a new window, which is
    // neither of the two types tested.
    auto decide = [](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                     WebWindow* self) -> gboolean {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE &&
            self->shows(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
            return false;
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && self->allows(decision))
            return false;
        webkit_policy_decision_ignore(decision);
        return true;
    };
    connect(view_, "decide-policy", decide, this);
}

bool WebWindow::allows(WebKitPolicyDecision* decision) const {
    auto* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    return !options_.may_navigate ||
           options_.may_navigate(ascii_lower(take_string(g_uri_parse_scheme(url))), url);
}

namespace {

bool is_attachment(WebKitURIResponse* response) {
    auto* headers = webkit_uri_response_get_http_headers(response);
    char* disposition = nullptr;
    // A response that did not come over HTTP may have no headers. The parser splits off the
    // parameters, so a header of "attachment; filename=a.pdf" is compared as "attachment".
    if (!headers || !soup_message_headers_get_content_disposition(headers, &disposition, nullptr))
        return false;
    return take_string(disposition) == "attachment";
}

} // namespace

// WebKit downloads what it would not show, and a response that asks to be saved.
bool WebWindow::shows(WebKitResponsePolicyDecision* decision) const {
    auto* response = webkit_response_policy_decision_get_response(decision);
    // Without `on_refusal`, WebKit makes its own choice, and may_download is asked when that leads
    // to a download.
    if (!options_.on_refusal ||
        (webkit_response_policy_decision_is_mime_type_supported(decision) && !is_attachment(response)))
        return true;
    // The flag tells a page that was itself the download from one that only a frame asked for.
    refuse({.kind = Refusal::Kind::download,
            .url = webkit_uri_response_get_uri(response),
            .is_page = webkit_response_policy_decision_is_main_frame_main_resource(decision) != 0});
    return false;
}

// For a window that has `on_refusal`.
void WebWindow::refuse(const Refusal& refusal) const {
    options_.on_refusal(refusal);
}

namespace {

// The order here is the order in the message, and the last entry also serves when no flag is
// known.
constexpr std::array<std::pair<GTlsCertificateFlags, std::string_view>, 7> certificate_flaws{{
    {G_TLS_CERTIFICATE_UNKNOWN_CA, "is signed by no authority that this computer trusts"},
    {G_TLS_CERTIFICATE_BAD_IDENTITY, "is for another site"},
    {G_TLS_CERTIFICATE_NOT_ACTIVATED, "is not valid yet"},
    {G_TLS_CERTIFICATE_EXPIRED, "has expired"},
    {G_TLS_CERTIFICATE_REVOKED, "was revoked"},
    {G_TLS_CERTIFICATE_INSECURE, "uses an insecure algorithm"},
    {G_TLS_CERTIFICATE_GENERIC_ERROR, "could not be checked"},
}};

// Several flags may be set at once. With a bad identity and an expired date, the text reads "the
// site's certificate is for another site and has expired, so the connection was refused".
std::string certificate_failure(GTlsCertificateFlags flags) {
    std::vector<std::string_view> flaws;
    for (const auto& [flag, flaw] : certificate_flaws)
        if (flags & flag)
            flaws.push_back(flaw);
    if (flaws.empty())
        flaws.push_back(certificate_flaws.back().second);
    return fmt::format("the site's certificate {}, so the connection was refused", join(flaws, " and "));
}

} // namespace

void WebWindow::watch_loads() {
    auto changed = [](WebKitWebView*, WebKitLoadEvent event, WebWindow* self) {
        // A start first ends the load before it, in case WebKit never told of its end. If none was
        // running, notify drops this notice.
        if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_FINISHED)
            self->notify(LoadNotice::Phase::finished);
        if (event == WEBKIT_LOAD_STARTED)
            self->notify(LoadNotice::Phase::started);
        if (event == WEBKIT_LOAD_COMMITTED)
            self->notify(LoadNotice::Phase::committed);
    };
    auto failed = [](WebKitWebView*, WebKitLoadEvent, char*, GError* error, WebWindow* self) -> gboolean {
        // A certificate's failure is signalled first, and its clearer text replaces the general
        // message here. The error then waits in this field for the notice that ends the load.
        self->load_error_ = std::exchange(self->certificate_error_, std::nullopt).value_or(error->message);
        // True keeps WebKit from showing its own error page.
        return self->options_.on_refusal != nullptr;
    };
    auto refused_certificate = [](WebKitWebView*, char*, GTlsCertificate*, GTlsCertificateFlags flags,
                                  WebWindow* self) -> gboolean {
        self->certificate_error_ = certificate_failure(flags);
        // False lets WebKit go on to fail the load, which calls the handler above.
        return false;
    };
    // A process that we ended is told of by the load that follows; telling of it here could end that load's
    // wait before it has begun.
    auto crashed = [](WebKitWebView*, WebKitWebProcessTerminationReason reason, WebWindow* self) {
        if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
            return;
        // The error is set before the notice, which takes it along. If no load was running, the
        // notice is dropped, and `on_page_ended` still tells of the crash.
        self->load_error_ = "the page crashed";
        self->notify(LoadNotice::Phase::finished);
        if (self->options_.on_page_ended)
            self->options_.on_page_ended(reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                             ? PageEnd::out_of_memory
                                             : PageEnd::crashed);
    };
    connect(view_, "load-changed", changed, this);
    connect(view_, "load-failed", failed, this);
    connect(view_, "load-failed-with-tls-errors", refused_certificate, this);
    connect(view_, "web-process-terminated", crashed, this);
}

// WebKit leaves out the end of some loads; the notices always come in pairs, with a commit between them.
void WebWindow::notify(LoadNotice::Phase phase) {
    bool committing = phase == LoadNotice::Phase::committed;
    bool starting = phase == LoadNotice::Phase::started;
    // Taken out before the check below, so that an error left over while nothing was loading is
    // not told of a later load.
    auto error = committing ? std::nullopt : std::exchange(load_error_, std::nullopt);
    // A start or an end counts only if it changes the flag. From idle, an end finds false equal to
    // false and is dropped, while a start finds false, sets true and is told. A commit is told
    // only during a load and leaves the flag as it is.
    if (committing ? !loading_ : std::exchange(loading_, starting) == starting)
        return;
    if (!options_.on_load)
        return;
    const char* url = webkit_web_view_get_uri(view_);
    options_.on_load({.phase = phase, .url = url ? url : "", .error = std::move(error)});
}

namespace {

constexpr std::array<std::pair<WebKitScriptDialogType, ScriptDialog::Kind>, 4> dialog_kinds{{
    {WEBKIT_SCRIPT_DIALOG_ALERT, ScriptDialog::Kind::alert},
    {WEBKIT_SCRIPT_DIALOG_CONFIRM, ScriptDialog::Kind::confirm},
    {WEBKIT_SCRIPT_DIALOG_PROMPT, ScriptDialog::Kind::prompt},
    {WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM, ScriptDialog::Kind::leave_page},
}};

// A type that the table lacks is treated as an alert, which needs no answer.
ScriptDialog::Kind kind_of(WebKitScriptDialogType type) {
    auto found = std::ranges::find(dialog_kinds, type, &decltype(dialog_kinds)::value_type::first);
    return found == dialog_kinds.end() ? ScriptDialog::Kind::alert : found->second;
}

} // namespace

// A hidden page puts up no dialogs: an alert would hold it for good, with nobody to answer. Left unset, a
// confirm reads as cancelled and a prompt as null.
void WebWindow::watch_dialogs() {
    auto dismiss = [](WebKitWebView*, WebKitScriptDialog* dialog, WebWindow* self) -> gboolean {
        const auto& told = self->options_.on_dialog;
        // WebKit shows its own dialog only in a visible window without `on_dialog`.
        if (!told && gtk_widget_get_visible(GTK_WIDGET(self->frame_)))
            return false;
        auto type = webkit_script_dialog_get_dialog_type(dialog);
        // Left unset, this would read as a wish to stay, and the page could hold up a navigation
        // or its own closing.
        if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
            webkit_script_dialog_confirm_set_confirmed(dialog, true);
        const char* message = webkit_script_dialog_get_message(dialog);
        if (told)
            told({.kind = kind_of(type), .message = lossy_utf8(message ? message : "")});
        // True tells WebKit that the dialog has been dealt with, so it shows none and the page's
        // script goes on.
        return true;
    };
    auto skip_printing = [](WebKitWebView* view, WebKitPrintOperation*, WebWindow* self) -> gboolean {
        if (self->options_.on_refusal)
            self->refuse({.kind = Refusal::Kind::print, .url = address_of(view)});
        // A hidden window without `on_refusal` skips printing silently, and a visible one gets
        // WebKit's print dialog.
        return self->options_.on_refusal || !gtk_widget_get_visible(GTK_WIDGET(self->frame_));
    };
    connect(view_, "script-dialog", dismiss, this);
    connect(view_, "print", skip_printing, this);
}

// Left to WebKit, each would put up a dialog or cover the screen, and the first two hold the page meanwhile.
void WebWindow::watch_requests() {
    // A window without `on_refusal` keeps WebKit's own choosers, sign-in prompts, clipboard and
    // full screen.
    if (!options_.on_refusal)
        return;
    auto refuse_file = [](WebKitWebView* view, WebKitFileChooserRequest* request,
                          WebWindow* self) -> gboolean {
        // The request must be settled when the handler returns true, because WebKit then waits for
        // its outcome and opens no chooser.
        webkit_file_chooser_request_cancel(request);
        self->refuse({.kind = Refusal::Kind::file, .url = address_of(view)});
        return true;
    };
    auto ask_sign_in = [](WebKitWebView* view, WebKitAuthenticationRequest* request,
                          WebWindow* self) -> gboolean {
        auto scheme = webkit_authentication_request_get_scheme(request);
        if (scheme == WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED ||
            scheme == WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_PIN_REQUESTED) {
            self->refuse({.kind = Refusal::Kind::certificate, .url = address_of(view)});
            // Without one, the handshake goes on, and the site decides.
            webkit_authentication_request_authenticate(request, nullptr);
            return true;
        }
        // False hands the request to WebKit, which asks the user for a name and password. Without
        // `may_sign_in`, or when it says no, the sign-in is refused below.
        if (self->options_.may_sign_in && self->options_.may_sign_in())
            return false;
        const char* realm = webkit_authentication_request_get_realm(request);
        self->refuse({.kind = Refusal::Kind::sign_in, .url = address_of(view), .realm = realm ? realm : ""});
        // Without a user name, the page shows what the site sent with its challenge.
        webkit_authentication_request_authenticate(request, nullptr);
        return true;
    };
    connect(view_, "run-file-chooser", refuse_file, this);
    connect(view_, "authenticate", ask_sign_in, this);
    keep_clipboard();
    // Told that it may not, the page gets its own refusal.
    webkit_settings_set_enable_fullscreen(webkit_web_view_get_settings(view_), false);
}

namespace {

// WebKit has no lookup by name, so the list is searched. An identifier that this WebKit does not
// know changes nothing and is not reported.
void turn_off(WebKitSettings* settings, std::string_view feature) {
    Owned<WebKitFeatureList, webkit_feature_list_unref> features(webkit_settings_get_all_features());
    for (gsize index = 0; index < webkit_feature_list_get_length(features.get()); ++index) {
        auto* candidate = webkit_feature_list_get(features.get(), index);
        if (webkit_feature_get_identifier(candidate) == feature)
            webkit_settings_set_feature_enabled(settings, candidate, false);
    }
}

} // namespace

// A script that the page runs as if a person had clicked, as the agent's are, may otherwise write it.
void WebWindow::keep_clipboard() {
    turn_off(webkit_web_view_get_settings(view_), "AsyncClipboardAPI");
    auto* content = webkit_web_view_get_user_content_manager(view_);
    // Put into all frames, where add_initialisation_script reaches the top one only, and run
    // before the page's own scripts, which could otherwise use the clipboard first.
    Owned<WebKitUserScript, webkit_user_script_unref> script(
        webkit_user_script_new(std::string(embedded::resources::shell_keep_clipboard_js()).c_str(),
                               WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(content, script.get());
    auto refused = [](WebKitUserContentManager*, JSCValue*, WebWindow* self) {
        self->refuse({.kind = Refusal::Kind::clipboard, .url = address_of(self->view_)});
    };
    // A message under this name is reported as a refused use of the clipboard, whatever it holds.
    // As with the transport, the signal is connected before the name is registered.
    connect(content, "script-message-received::veskClipboard", refused, this);
    webkit_user_content_manager_register_script_message_handler(content, "veskClipboard");
}

// Told with a copy of what it needs, since the view outlasts the end of this window by a moment.
void WebWindow::keep_primary_selection() {
    // Left empty without `on_refusal`: input to the view then still counts as a person's, but the
    // view is not guarded.
    std::function<void()> told;
    if (options_.on_refusal)
        told = [refused = options_.on_refusal, view = view_] {
            refused({.kind = Refusal::Kind::clipboard, .url = address_of(view)});
        };
    watch_primary_selection(GTK_WIDGET(view_), std::move(told));
}

void WebWindow::watch_closing() {
    auto keep_open = [](GtkWidget*, GdkEvent*, WebWindow* self) -> gboolean {
        // True stops the closing. Without `may_close`, or when it agrees, GTK destroys the window,
        // and the "destroy" handler runs end.
        return self->options_.may_close && !self->options_.may_close();
    };
    auto destroyed = [](GtkWidget*, WebWindow* self) { self->end(); };
    connect(frame_, "delete-event", keep_open, this);
    connect(frame_, "destroy", destroyed, this);
}

void WebWindow::end() {
    // The manager, the view and the frame each hold handlers with this pointer as their data, and
    // they may still send signals while GTK takes them down. The two fields become null, so that
    // later callers do not reach widgets that have gone.
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
    g_signal_handlers_disconnect_by_data(std::exchange(view_, nullptr), this);
    g_signal_handlers_disconnect_by_data(std::exchange(frame_, nullptr), this);
    // The entry may be the last owner of this object.
    auto entry = open_windows.lock()->extract(options_.label);
    load_error_ = "the browser window closed";
    // Requested before the functions below run, so that whoever waits on this token is already
    // released when they are called.
    closed_.request_stop();
    // Moved out only after the label has served to find the entry. The functions are then called
    // from the local copy, and what they hold is let go when this method returns.
    auto options = std::exchange(options_, {});
    // Sent directly, since notify reads the view and the options, which are both empty by now. A
    // load that is still running thus gets its end, with the closing as its error and no address.
    if (loading_ && options.on_load)
        options.on_load({.phase = LoadNotice::Phase::finished, .error = load_error_});
    if (options.on_closed)
        options.on_closed();
}

// Null before the main window is created and after it has closed.
GtkWindow* main_frame() {
    auto window = WebWindow::find(main_label);
    return window ? window->frame() : nullptr;
}

// The script runs in each page that the view loads from now on, before the page's own scripts. It
// reaches the top frame only, which keeps the transport's key out of the frames inside a page.
void add_initialisation_script(WebKitWebView* view, const std::string& script) {
    Owned<WebKitUserScript, webkit_user_script_unref> user_script(
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), user_script.get());
}

} // namespace vesk_core::shell
