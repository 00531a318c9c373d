/*
 * Serves the application's own page, its fonts and the application's further schemes to the main
 * window. For each scheme WebKit calls serve, which refuses other views and hands the path with an
 * answer function to the registered handler. The page's handler unpacks files from the
 * configuration and adds what the search for system fonts found. A handler may answer from another
 * thread, as finish runs in a job posted to the GUI thread, and it must answer each request
 * exactly once.
 */
#include "shell/gtk/schemes.hpp"

#include "shell/gtk/web_window.hpp"
#include "shell/system_faces.hpp"
#include "support/files.hpp"
#include "support/tasks.hpp"

#include <brotli/decode.h>

#include <charconv>
#include <future>

namespace vesk_core::shell {
namespace {

constexpr auto page_scheme = "app";
// Finish names this origin in its replies, so the page may read what comes from the other schemes,
// which are other origins to it.
constexpr auto page_origin = "app://localhost";

SchemeReply not_found() {
    return {.status = 404, .content_type = "text/plain", .body = "not found"};
}

// The whole input is given at once, so a decoder that asks for more has been given data that was
// cut short. That counts as a failure, just as damaged data does, and no partial text is returned.
std::optional<std::string> decompress(std::string_view packed) {
    Owned<BrotliDecoderState, BrotliDecoderDestroyInstance> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    auto* next = reinterpret_cast<const std::uint8_t*>(packed.data());
    std::size_t left = packed.size();
    std::string bytes;
    while (true) {
        // With no room offered, the decoder keeps its output in a buffer of its own, from which
        // the piece is taken below.
        std::size_t room = 0;
        auto state = BrotliDecoderDecompressStream(decoder.get(), &left, &next, &room, nullptr, nullptr);
        if (state != BROTLI_DECODER_RESULT_SUCCESS && state != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT)
            return std::nullopt;
        // Zero asks for as much as is ready. The piece stays valid only until the decoder is used
        // again, so it is copied at once.
        std::size_t size = 0;
        const auto* piece = BrotliDecoderTakeOutput(decoder.get(), &size);
        bytes.append(piece, piece + size);
        if (BrotliDecoderIsFinished(decoder.get()))
            return bytes;
    }
}

// The path is a key in the configuration's map and is compared whole, so nothing is read from the
// disk. An unknown path and a file that does not unpack both give a 404. The type comes from the
// extension: "/index.html" is text/html, and one that the table lacks is text/plain.
SchemeReply page_file(const Configuration& configuration, const std::string& path) {
    static const std::map<std::string, std::string> types{
        {".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"}};
    auto file = configuration.page_files.find(path);
    auto bytes = file == configuration.page_files.end() ? std::nullopt : decompress(file->second);
    if (!bytes)
        return not_found();
    auto type = types.find(fs::path(path).extension());
    return {.content_type = type == types.end() ? "text/plain" : type->second, .body = std::move(*bytes)};
}

// The system's faces are looked up while WebKit starts the page's process, which asks for the page long
// after.
struct PageFaces {
    // Shared, because get is called for each request, and a plain future gives its result once
    // only.
    std::shared_future<FaceSheet> sheet;
    // Font files are read here, so that a slow disk does not hold up the thread that serves the
    // requests.
    Tasks readers;
};

SchemeReply font_file(const std::string& file) {
    auto bytes = read_file(file);
    if (!bytes)
        return not_found();
    auto type = ascii_lower(fs::path(file).extension().string()) == ".otf" ? "font/otf" : "font/ttf";
    return {.content_type = type, .body = std::move(*bytes)};
}

// The faces come with the page's one stylesheet, and the page asks for the upright ones before it needs them.
void serve_page(const Configuration& configuration, PageFaces& faces, const SchemeRequest& request) {
    constexpr std::string_view face_prefix = "/faces/";
    // This waits if the search is still running. Once it has ended, the call returns at once.
    const auto& sheet = faces.sheet.get();
    if (request.path.starts_with(face_prefix)) {
        auto digits = std::string_view(request.path).substr(face_prefix.size());
        std::size_t number = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // The whole rest of the path must be a number within the list. "/faces/3" gives 3, while
        // "/faces/" is an error and "/faces/3x" stops before the end.
        if (error != std::errc() || end != digits.data() + digits.size() || number >= sheet.files.size())
            return request.answer(not_found());
        // The task keeps copies of the file's name and the answer function, since the request
        // itself ends when the handler returns.
        return faces.readers.start([file = sheet.files[number], answer = request.answer](
                                       const std::stop_token&) { answer(font_file(file)); });
    }
    auto reply = page_file(configuration, request.path);
    if (reply.status == 200 && request.path == "/style.css")
        reply.body += sheet.css;
    // Faces 0 and 2 give two links, to faces/0 and faces/2, which resolve against the page's
    // address to the paths served above. A browser fetches fonts in CORS mode, so without
    // "crossorigin" the preloaded copy would not be used and the font would be fetched again.
    if (reply.status == 200 && request.path == "/index.html" && !sheet.upright.empty()) {
        std::vector<std::string> preloads;
        preloads.reserve(sheet.upright.size());
        for (auto number : sheet.upright)
            preloads.push_back(fmt::format("<faces/{}>; rel=preload; as=font; crossorigin", number));
        reply.headers.emplace("Link", join(preloads, ", "));
    }
    request.answer(std::move(reply));
}

// The stream keeps the bytes, which may be a large file's, without copying them.
Object<GInputStream> stream_over(std::string bytes) {
    // The string moves to the heap first and its data is asked for afterwards, because a short
    // string holds its bytes inside the object and they would move with it. Release deletes it
    // when the last reference to the bytes goes.
    auto* kept = std::make_unique<std::string>(std::move(bytes)).release();
    auto release = [](void* kept) { std::default_delete<std::string>()(static_cast<std::string*>(kept)); };
    Owned<GBytes, g_bytes_unref> shared(
        g_bytes_new_with_free_func(kept->data(), kept->size(), release, kept));
    // The stream takes a reference of its own, so the one held here may end with the function.
    return Object<GInputStream>(g_memory_input_stream_new_from_bytes(shared.get()));
}

void finish(WebKitURISchemeRequest* request, SchemeReply reply) {
    reply.headers.emplace("Content-Type", reply.content_type);
    reply.headers.emplace("Access-Control-Allow-Origin", page_origin);
    auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : reply.headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());

    // Taken before the body is moved away, since the order in which a call's arguments are
    // evaluated is not fixed.
    auto size = std::ssize(reply.body);
    Object<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream_over(std::move(reply.body)).get(), size));
    webkit_uri_scheme_response_set_status(response.get(), reply.status, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), reply.content_type.c_str());
    // The response takes over the headers, so they are not freed here.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// A request names no origin, so the view that asked decides. No body is ever read: some kinds crash WebKit.
void serve(WebKitURISchemeRequest* request, void* handler) {
    auto main = WebWindow::find(main_label);
    // The main window is also missing before it is created and after it has closed, and then
    // requests are refused too.
    if (!main || webkit_uri_scheme_request_get_web_view(request) != main->view()) {
        Owned<GError, g_error_free> refusal(
            g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not allowed"));
        return webkit_uri_scheme_request_finish_error(request, refusal.get());
    }
    // It may be released on the GUI thread only, so the job below owns it, not the function.
    g_object_ref(request);
    // The reference taken above is given up by the posted job. A second answer would release it
    // twice, and a request that is not answered would keep it for good.
    auto answer = [request](SchemeReply reply) {
        post([request, reply = std::move(reply)]() mutable {
            finish(Object<WebKitURISchemeRequest>(request).get(), std::move(reply));
        });
    };
    (*static_cast<SchemeHandler*>(handler))(
        {.path = webkit_uri_scheme_request_get_path(request), .answer = answer});
}

void register_scheme(WebKitWebContext* context, const char* scheme, const SchemeHandler& handler) {
    auto release = [](void* handler) {
        std::default_delete<SchemeHandler>()(static_cast<SchemeHandler*>(handler));
    };
    // WebKit holds this copy of the handler and calls release when it is done with it.
    webkit_web_context_register_uri_scheme(context, scheme, serve,
                                           std::make_unique<SchemeHandler>(handler).release(), release);
    // Only a secure page has local storage and the clipboard, and it may show secure pictures only.
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    // The page's requests to another scheme cross origins. WebKit lets them through for schemes
    // marked here, and the header set in finish then lets the page read the reply.
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

} // namespace

void register_schemes(WebKitWebContext* context, const Application& application) {
    // Made on the first call, which starts the search on a thread of its own without waiting for
    // it.
    static PageFaces faces{
        .sheet = std::async(std::launch::async, [] { return face_sheet(find_system_faces()); }).share()};
    // The handler keeps a reference, so the application must outlive the context's requests. The
    // faces are static and need no capture.
    register_scheme(context, page_scheme, [&application](const SchemeRequest& request) {
        serve_page(application.configuration, faces, request);
    });
    for (const auto& [scheme, handler] : application.schemes)
        register_scheme(context, scheme.c_str(), handler);
}

} // namespace vesk_core::shell
