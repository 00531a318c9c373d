/*
 * Lets callers work with browser windows whose widgets belong to the GUI thread. Calls that return
 * a result hand a job to that thread and wait for its answer, through `ask_view` when they need an
 * open window and `ask_gui` when they don't. The others go through `tell_frame`, which posts the
 * job and returns at once. A posted job holds a share of its `WebWindow` and looks again for the
 * widget when it runs, as the window may have closed meanwhile. Where WebKit itself works
 * asynchronously, the answer comes from its completion callback.
 */
#include "shell/window.hpp"

#include "shell/gtk/contexts.hpp"
#include "shell/gtk/web_window.hpp"

namespace vesk_core::shell {
namespace {

// As `ask_gui`, for a job that needs the window to be open.
template <class T>
Result<T> ask_view(const std::shared_ptr<WebWindow>& window, const std::stop_token& stop,
                   std::function<void(WebKitWebView*, Answer<T>)> job) {
    // Joins two reasons to give up, the caller's stop and the window's closing, into one token. A
    // stop callback runs at once if its token has already fired, so a closed window ends the wait
    // straight away. `either` is declared first, so that it outlives the callbacks that refer to
    // it.
    std::stop_source either;
    std::stop_callback on_stop(stop, [&] { either.request_stop(); });
    std::stop_callback on_closed(window->closed(), [&] { either.request_stop(); });
    auto result = ask_gui<T>(either.get_token(), [window, job = std::move(job)](Answer<T> answer) {
        // The view can go between the asking and the running. The job is then skipped, and the
        // closing is what ends the wait.
        if (window->view())
            job(window->view(), std::move(answer));
    });
    // Closing takes precedence over whatever error the wait gave, the caller's own stop included.
    // A result that arrived before the window closed is kept.
    if (!result && window->closed().stop_requested())
        return fail("the browser window closed");
    return result;
}

void tell_frame(const std::shared_ptr<WebWindow>& window, std::function<void(GtkWindow*)> job) {
    // The captured pointer keeps the `WebWindow` alive until the job runs; with its frame gone,
    // the job is dropped.
    post([window, job = std::move(job)] {
        if (window->frame())
            job(window->frame());
    });
}

// "null" for what JSON cannot hold.
std::string json_text_of(JSCValue* value) {
    auto text = take_string(jsc_value_to_json(value, 0));
    // Converting a value such as an object that contains itself raises an exception, which would
    // otherwise stay set on the context.
    jsc_context_clear_exception(jsc_value_get_context(value));
    return text.empty() ? "null" : text;
}

std::vector<Cookie> take_cookies(GList* list) {
    std::vector<Cookie> cookies;
    // Deleting the link returns the rest of the list, so the loop frees it node by node. The
    // cookie is freed at the end of its turn, after its name and value have been copied. A null
    // list gives no cookies.
    for (; list; list = g_list_delete_link(list, list)) {
        Owned<SoupCookie, soup_cookie_free> cookie(static_cast<SoupCookie*>(list->data));
        cookies.push_back({soup_cookie_get_name(cookie.get()), soup_cookie_get_value(cookie.get())});
    }
    return cookies;
}

Result<Document> finish_document(WebKitWebResource* resource, GAsyncResult* result) {
    GlibError error;
    gsize size = 0;
    // The caller owns this buffer. Its length comes from `size` and not from a terminator, as a
    // body may hold zero bytes.
    Owned<guchar, g_free> bytes(webkit_web_resource_get_data_finish(resource, result, &size, error.out()));
    if (error)
        return error.failure();
    // `Window::document` has already turned down a resource without a response.
    auto* response = webkit_web_resource_get_response(resource);
    return Document{.url = webkit_uri_response_get_uri(response),
                    .status = webkit_uri_response_get_status_code(response),
                    .body = std::string(bytes.get(), bytes.get() + size)};
}

} // namespace

// The last three are what the frames of sign-in forms and checks are made of.
bool is_of_the_web(std::string_view scheme, std::string_view) {
    // An address without a scheme arrives as an empty string, which is not in the list, and is
    // refused. The second parameter is there to fit `may_navigate`.
    return is_one_of(scheme, word_list("http", "https", "about", "blob", "data"));
}

Result<Window> Window::open(WindowOptions options, const std::stop_token& stop) {
    if (stop.stop_requested())
        return stopped();
    // Not stoppable from here on: a window that nobody was told of would never be closed.
    return ask_gui<Window>({}, [options = std::move(options)](const Answer<Window>& answer) {
        // The look-up and the creation run in one job on the GUI thread, so two calls with the
        // same label can't both find it free.
        if (WebWindow::find(options.label))
            return answer(fail("a window with the label {} already exists", in_quotes(options.label)));
        auto* context = context_of(options.store);
        if (!context)
            return answer(fail("the application is closing"));
        auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
        auto window = WebWindow::create(options, view);
        window->appear(options.appearance);
        window->load(options.url);
        // The answer means that the window exists and its load was asked for, not that the page
        // has arrived.
        answer(Window(window));
    });
}

std::optional<Window> Window::find(std::string_view label) {
    auto window = WebWindow::find(label);
    return window ? std::optional(Window(window)) : std::nullopt;
}

bool Window::is_open() const {
    return !closed().stop_requested();
}

std::stop_token Window::closed() const {
    return window_->closed();
}

Result<> Window::navigate(const std::string& url, const std::stop_token& stop) const {
    // The job has no use for the view, but going through `ask_view` makes a closed window an error
    // here.
    return ask_view<void>(window_, stop, [window = window_, url](WebKitWebView*, const Answer<void>& answer) {
        window->load(url);
        answer({});
    });
}

Result<> Window::go_back(const std::stop_token& stop) const {
    return ask_view<void>(window_, stop, [](WebKitWebView* view, const Answer<void>& answer) {
        webkit_web_view_go_back(view);
        answer({});
    });
}

Result<std::string> Window::url(const std::stop_token& stop) const {
    return ask_view<std::string>(window_, stop, [](WebKitWebView* view, const Answer<std::string>& answer) {
        // WebKit gives null while there is no address, and a string can't be built from null.
        const char* url = webkit_web_view_get_uri(view);
        answer(std::string(url ? url : ""));
    });
}

Result<Document> Window::document(const std::stop_token& stop) const {
    return ask_view<Document>(window_, stop, [](WebKitWebView* view, const Answer<Document>& answer) {
        auto* resource = webkit_web_view_get_main_resource(view);
        // A resource can exist before its response has arrived, and `finish_document` takes the
        // address and status from the response.
        if (!resource || !webkit_web_resource_get_response(resource))
            return answer(fail("no page has loaded"));
        // Captured by copy, because the callback runs after this job has returned.
        auto done = [=](GAsyncResult* result) { answer(finish_document(resource, result)); };
        webkit_web_resource_get_data(resource, nullptr, on_done, then(done));
    });
}

Result<Json> Window::evaluate(const std::string& script, const std::stop_token& stop) const {
    auto job = [script = lossy_utf8(script)](WebKitWebView* view, const Answer<std::string>& answer) {
        auto done = [=](GAsyncResult* result) {
            GlibError error;
            Object<JSCValue> value(webkit_web_view_evaluate_javascript_finish(view, result, error.out()));
            if (value)
                return answer(json_text_of(value.get()));
            // WebKit's code for a result that it can't hand over, as opposed to a script that
            // threw; the latter goes on to the failure below.
            if (error.is(WEBKIT_JAVASCRIPT_ERROR, WEBKIT_JAVASCRIPT_ERROR_INVALID_RESULT))
                return answer(std::string("null"));
            answer(error.failure());
        };
        webkit_web_view_evaluate_javascript(view, script.data(), script.size(), nullptr, nullptr, nullptr,
                                            on_done, then(done));
    };
    // JavaScript strings may hold half of a surrogate pair, which JSON writes as an escape but
    // UTF-8 can't represent, so it is dealt with before parsing.
    return parse_json(without_lone_surrogates(TRY(ask_view<std::string>(window_, stop, job))));
}

Result<std::vector<Cookie>> cookies(Store store, const std::string& url, const std::stop_token& stop) {
    using Cookies = std::vector<Cookie>;
    return ask_gui<Cookies>(stop, [store, url = lossy_utf8(url)](const Answer<Cookies>& answer) {
        auto* context = context_of(store);
        if (!context)
            return answer(fail("the application is closing"));
        auto* jar = webkit_web_context_get_cookie_manager(context);
        auto done = [=](GAsyncResult* result) {
            GlibError error;
            // The list is taken before the error is looked at; after a failure it is null and
            // yields an empty vector.
            auto cookies = take_cookies(webkit_cookie_manager_get_cookies_finish(jar, result, error.out()));
            error ? answer(error.failure()) : answer(std::move(cookies));
        };
        webkit_cookie_manager_get_cookies(jar, url.c_str(), nullptr, on_done, then(done));
    });
}

void Window::set_title(const std::string& title) const {
    // GTK takes titles as UTF-8, so the text is put in order first.
    tell_frame(window_,
               [title = lossy_utf8(title)](GtkWindow* frame) { gtk_window_set_title(frame, title.c_str()); });
}

void Window::present(std::string startup_id) const {
    tell_frame(window_, [window = window_, id = std::move(startup_id)](GtkWindow*) {
        window->appear(Appearance::focused, id);
    });
}

void Window::reload() const {
    // As in the two other jobs below that use the view, the test in `tell_frame` is for the frame;
    // the view must last as long as the frame does.
    tell_frame(window_, [window = window_](GtkWindow*) { webkit_web_view_reload(window->view()); });
}

void Window::stop_loading() const {
    tell_frame(window_, [window = window_](GtkWindow*) { webkit_web_view_stop_loading(window->view()); });
}

void Window::destroy() const {
    // This emits no delete-event, the signal by which GTK asks whether a window may close.
    tell_frame(window_, [](GtkWindow* frame) { gtk_widget_destroy(GTK_WIDGET(frame)); });
}

void Window::end_page_process() const {
    tell_frame(window_,
               [window = window_](GtkWindow*) { webkit_web_view_terminate_web_process(window->view()); });
}

} // namespace vesk_core::shell
