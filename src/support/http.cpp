#include "support/http.hpp"

#include "support/glib.hpp"
#include "support/record.hpp"
#include "support/text.hpp"

#include <libsoup/soup.h>

namespace vesk_core::http {
namespace {

constexpr int most_redirects = 10;

// libsoup hands its clean-up to the thread's main context, which would otherwise be the GUI's.
class PrivateContext {
public:
    PrivateContext() { g_main_context_push_thread_default(context_.get()); }
    ~PrivateContext() {
        while (g_main_context_iteration(context_.get(), false)) {
        }
        g_main_context_pop_thread_default(context_.get());
    }

private:
    Owned<GMainContext, g_main_context_unref> context_{g_main_context_new()};
};

bool is_valid_header(std::string_view name, std::string_view value) {
    auto is_token = [](char byte) { return g_ascii_isgraph(byte) && byte != ':'; };
    auto breaks_line = [](char byte) { return byte == '\r' || byte == '\n' || byte == '\0'; };
    return !name.empty() && std::ranges::all_of(name, is_token) && std::ranges::none_of(value, breaks_line);
}

Result<Object<SoupMessage>> message_for(const Request& request) {
    Owned<GUri, g_uri_unref> uri(g_uri_parse(
        request.url.c_str(), GUriFlags(SOUP_HTTP_URI_FLAGS | G_URI_FLAGS_PARSE_RELAXED), nullptr));
    if (!uri || !is_one_of(g_uri_get_scheme(uri.get()), word_list("http", "https")) ||
        !g_uri_get_host(uri.get()) || !*g_uri_get_host(uri.get()))
        return fail("not a valid http or https address");

    Object<SoupMessage> message(soup_message_new_from_uri(request.method.c_str(), uri.get()));
    soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
    if (request.method != "GET") {
        Owned<GBytes, g_bytes_unref> body(g_bytes_new(request.body.data(), request.body.size()));
        soup_message_set_request_body_from_bytes(message.get(), nullptr, body.get());
    }
    for (const auto& [name, value] : request.headers) {
        if (!is_valid_header(name, value))
            return fail("the header {} is not valid", in_quotes(name));
        soup_message_headers_replace(soup_message_get_request_headers(message.get()), name.c_str(),
                                     value.c_str());
    }
    return message;
}

bool may_see_secrets(GUri* from, GUri* to) {
    if (g_strcmp0(g_uri_get_host(from), g_uri_get_host(to)) != 0)
        return false;
    if (g_str_equal(g_uri_get_scheme(from), g_uri_get_scheme(to)))
        return g_uri_get_port(from) == g_uri_get_port(to);
    return g_str_equal(g_uri_get_scheme(to), "https");
}

// Turns the request into the one that the answer asks for; false when it is no redirect.
Result<bool> follow_redirect(Request& request, SoupMessage* message) {
    auto status = static_cast<unsigned>(soup_message_get_status(message));
    const char* location =
        soup_message_headers_get_one(soup_message_get_response_headers(message), "Location");
    bool keeps_method = status == 307 || status == 308;
    if (!location || !(keeps_method || (status >= 301 && status <= 303)))
        return false;

    GUri* from = soup_message_get_uri(message);
    Owned<GUri, g_uri_unref> to(g_uri_parse_relative(
        from, location, GUriFlags(SOUP_HTTP_URI_FLAGS | G_URI_FLAGS_PARSE_RELAXED), nullptr));
    if (!to)
        return fail("redirected to an address that is not valid");
    request.url = take_string(g_uri_to_string(to.get()));
    if (!keeps_method)
        request.method = "GET";
    if (!may_see_secrets(from, to.get()))
        std::erase_if(request.headers, [](const auto& header) {
            return !is_one_of(ascii_lower(header.first), word_list("user-agent", "accept", "content-type"));
        });
    return true;
}

} // namespace

struct Response::Exchange {
    explicit Exchange(const std::stop_token& stop) : cancellable(stop) {}

    ~Exchange() {
        // Closing would otherwise read the rest of the body first.
        g_cancellable_cancel(cancellable.get());
        if (body)
            g_input_stream_close(body.get(), cancellable.get(), nullptr);
        soup_session_abort(session.get());
    }

    SoupMessageHeaders* headers() const { return soup_message_get_response_headers(message.get()); }

    PrivateContext context;
    Cancellable cancellable;
    Object<SoupSession> session{soup_session_new_with_options("timeout", 0u, nullptr)};
    Object<SoupMessage> message;
    Object<GInputStream> body;
    std::vector<char> buffer = std::vector<char>(64 * 1024);
};

Response::Response(std::unique_ptr<Exchange> exchange) : exchange_(std::move(exchange)) {}
Response::Response(Response&&) noexcept = default;
Response::~Response() = default;

unsigned Response::status() const {
    return soup_message_get_status(exchange_->message.get());
}

std::string Response::status_text() const {
    const char* reason = soup_message_get_reason_phrase(exchange_->message.get());
    return fmt::format("{} {}", status(),
                       lossy_utf8(reason && *reason ? reason : soup_status_get_phrase(status())));
}

std::string Response::url() const {
    return take_string(g_uri_to_string(soup_message_get_uri(exchange_->message.get())));
}

std::optional<std::string> Response::header(const char* name) const {
    const char* value = soup_message_headers_get_one(exchange_->headers(), name);
    return value ? OptionalText(value) : std::nullopt;
}

std::optional<std::uint64_t> Response::declared_length() const {
    // The length of a compressed body says nothing about what it unpacks to.
    if (soup_message_headers_get_encoding(exchange_->headers()) != SOUP_ENCODING_CONTENT_LENGTH ||
        header("Content-Encoding"))
        return std::nullopt;
    return soup_message_headers_get_content_length(exchange_->headers());
}

Result<std::string_view> Response::read() {
    auto& buffer = exchange_->buffer;
    GlibError error;
    auto count = g_input_stream_read(exchange_->body.get(), buffer.data(), buffer.size(),
                                     exchange_->cancellable.get(), error.out());
    if (count < 0)
        return error.failure();
    return std::string_view(buffer.data(), count);
}

Result<std::optional<std::string>> Response::read_up_to(std::size_t limit) {
    if (declared_length() > limit)
        return OptionalText();
    std::string body;
    for (std::string_view piece; !(piece = TRY(read())).empty(); body += piece)
        if (body.size() + piece.size() > limit)
            return OptionalText();
    return OptionalText(std::move(body));
}

Result<Response> send(Request request, const std::stop_token& stop) {
    for (int redirects = 0; redirects <= most_redirects; ++redirects) {
        auto exchange = std::make_unique<Response::Exchange>(stop);
        exchange->message = TRY(message_for(request));
        GlibError error;
        exchange->body.reset(soup_session_send(exchange->session.get(), exchange->message.get(),
                                               exchange->cancellable.get(), error.out()));
        if (!exchange->body)
            return error.failure();
        if (!TRY(follow_redirect(request, exchange->message.get())))
            return Response(std::move(exchange));
    }
    return fail("too many redirects");
}

} // namespace vesk_core::http
