// Windows that show pages of the web. They get nothing of the application: no commands, no events and none of
// its schemes. Each keeps what its sites store in one of two stores, whose cookies outlast the process.
#pragma once

#include "shell/shell.hpp"

#include <memory>
#include <stop_token>

namespace vesk_core::shell {

class WebWindow;

enum class Appearance { hidden, unfocused, focused };

// Every load that starts also finishes, whether or not it brought a page; one that the site answered is
// committed in between.
struct LoadNotice {
    enum class Phase { started, committed, finished };

    Phase phase = Phase::started;
    std::string url;
    OptionalText error; // why a finished load failed; an HTTP error status is no failure
};

// An alert, confirm, prompt or leave-page question of a page's own.
struct ScriptDialog {
    enum class Kind { alert, confirm, prompt, leave_page };

    Kind kind = Kind::alert;
    std::string message;
};

// What a page asked for that the window turned down, where WebKit would have downloaded a file or put up a
// dialog of its own.
struct Refusal {
    enum class Kind { download, sign_in, certificate, print, file, clipboard };

    Kind kind = Kind::download;
    std::string url;      // the file's, or that of the page that asked
    std::string realm;    // of a sign-in
    bool is_page = false; // a download that was to be the page itself, whose load ends there
};

// The main window shares its store with the listing site's windows; research windows have one of their own,
// in which the sites keep only their cookies for good (research_store.hpp).
enum class Store { application, research };

// Why the process that ran a page ended when nobody asked it to.
enum class PageEnd { crashed, out_of_memory };

// The callbacks run on the GUI thread and must not wait.
struct WindowOptions {
    std::string label; // at most one open window has it
    Store store = Store::application;
    std::string url;
    std::string title;
    Size size{1100, 850};
    Appearance appearance = Appearance::focused;
    // Runs in the main frame of every page, before the page's own scripts.
    std::string initialisation_script;
    // Given the scheme in lower case (empty when there is none) and the whole address. Frames ask too.
    std::function<bool(std::string_view scheme, std::string_view url)> may_navigate;
    std::function<void(const LoadNotice&)> on_load;
    // Given, a page's dialogs are answered at once, as dismissed but letting the page go, and told here;
    // otherwise a window that is shown shows them. A hidden window always answers them so.
    std::function<void(const ScriptDialog&)> on_dialog;
    // Given, the window's pages download nothing, print nothing, are handed no file and never cover the
    // screen; each attempt but the last is refused and told here. A password challenge is told too, and
    // refused unless `may_sign_in` lets WebKit's own form take it then; a request for a client certificate is
    // refused, and a load that fails leaves the page before in place of WebKit's page of the error. Nor can
    // they write the clipboard, whose writes are refused and told here.
    std::function<void(const Refusal&)> on_refusal;
    std::function<bool()> may_sign_in;
    // The window is blank until its next load.
    std::function<void(PageEnd)> on_page_ended;
    // The user asks to close the window; false keeps it open.
    std::function<bool()> may_close;
    // Called exactly once, however the window ended.
    std::function<void()> on_closed;
};

// A `may_navigate` that keeps a window from local files and from the schemes of other programs.
bool is_of_the_web(std::string_view scheme, std::string_view url);

struct Cookie {
    std::string name;
    std::string value;
};

// What the server sent for the page that a window shows, before any script changed it.
struct Document {
    std::string url; // after redirects
    unsigned status = 0;
    std::string body;
};

// Those that a window of the store would send to the address, HTTP-only ones included.
Result<std::vector<Cookie>> cookies(Store store, const std::string& url, const std::stop_token& stop);

// A handle: copies name the same window, and dropping them leaves it open. Once it has closed, whatever
// returns a result fails with "the browser window closed", also in mid-wait, and the rest does nothing.
class Window {
public:
    static Result<Window> open(WindowOptions options, const std::stop_token& stop);
    // The open window with this label; `main_label` names the main window.
    static std::optional<Window> find(std::string_view label);

    bool is_open() const;
    // Fires when the window has closed.
    std::stop_token closed() const;

    // Returns once the load is asked for; `on_load` tells how it goes.
    Result<> navigate(const std::string& url, const std::stop_token& stop) const;
    // The same, for the page before in the window's history; nothing when there is none.
    Result<> go_back(const std::stop_token& stop) const;
    Result<std::string> url(const std::stop_token& stop) const;
    Result<Document> document(const std::stop_token& stop) const;
    // The value of a script in the page's main frame; null for one that JSON cannot hold. What the script
    // throws is an error. A busy page never answers, so give it a time limit.
    Result<Json> evaluate(const std::string& script, const std::stop_token& stop) const;

    // These do not wait, and take effect in order.
    void set_title(const std::string& title) const;
    // Shows the window, un-minimises it and gives it the focus; given the id of a launch, as the one that the
    // user asked for, which the desktop is told has arrived.
    void present(std::string startup_id = {}) const;
    void reload() const;
    // Ends the load of the page and of what it holds; the window shows what had come of it.
    void stop_loading() const;
    // Closes it without asking `may_close`.
    void destroy() const;
    // Ends the process that runs the page, which a script of the page's own can hold for good, and leaves
    // the window blank; the next load starts another. The cookies stay, kept apart from pages.
    void end_page_process() const;

private:
    explicit Window(std::shared_ptr<WebWindow> window) : window_(std::move(window)) {}

    std::shared_ptr<WebWindow> window_;
};

} // namespace vesk_core::shell
