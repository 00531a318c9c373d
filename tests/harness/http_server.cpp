/*
 * Accepts connections on a background task and serves each on a task of its own, which reads one
 * request, records it for the test and then calls the handler. Handlers may therefore run at the
 * same time, and state they share needs its own guard.
 */
#include "harness/http_server.hpp"

#include "harness/expect.hpp"
#include "support/text.hpp"

namespace vesk_core {
namespace {

// More is asked for only while part of the request is still due, so an end of input is an error.
Result<> read_more(Descriptor& socket, std::string& bytes, const std::stop_token& stop) {
    char buffer[16 * 1024];
    auto count = TRY(socket.read(buffer, stop));
    if (count == 0)
        return fail("the request breaks off");
    bytes.append(buffer, count);
    return {};
}

Result<HttpRequest> read_request(Descriptor& socket, const std::stop_token& stop) {
    std::string bytes;
    while (!contains(bytes, "\r\n\r\n"))
        TRY(read_more(socket, bytes, stop));
    auto head = bytes.substr(0, bytes.find("\r\n\r\n"));
    auto lines = split_lines(head);
    auto start = split(lines.at(0), ' ');

    // Reading may have run past the blank line; those bytes start the body.
    HttpRequest request{
        std::string(start.at(0)), std::string(start.at(1)), {}, bytes.substr(head.size() + 4)};
    // A header that comes twice keeps its last value.
    for (auto line : std::span(lines).subspan(1))
        request.headers[ascii_lower(line.substr(0, line.find(':')))] = trim(line.substr(line.find(':') + 1));
    if (auto length = request.headers.find("content-length"); length != request.headers.end())
        while (request.body.size() < std::stoul(length->second))
            TRY(read_more(socket, request.body, stop));
    return request;
}

} // namespace

void HttpConnection::reply(std::string_view status, std::string_view body, const http::Headers& headers) {
    auto head =
        fmt::format("HTTP/1.1 {}\r\nConnection: close\r\nContent-Length: {}\r\n", status, body.size());
    for (const auto& [name, value] : headers)
        head += fmt::format("{}: {}\r\n", name, value);
    if (send(head + "\r\n"))
        send(body);
}

HttpServer::HttpServer(Handler handler, const std::string& host)
    : handler_(std::move(handler)), listener_(must(Listener::open(host))) {
    // The shared pointer lets the closure be copied, which a captured Descriptor alone would
    // prevent.
    tasks_.start([this](const std::stop_token& stop) {
        while (!stop.stop_requested())
            if (auto socket = listener_.accept(stop))
                tasks_.start([this, socket = std::make_shared<Descriptor>(std::move(*socket))](
                                 const std::stop_token& stop) { serve(std::move(*socket), stop); });
    });
}

void HttpServer::serve(Descriptor socket, const std::stop_token& stop) {
    auto request = read_request(socket, stop);
    if (!request)
        return;
    // Recorded before the handler answers, so a client that has its reply can count on finding the
    // request in `requests()`.
    requests_.lock()->push_back(*request);
    HttpConnection connection{socket, stop};
    handler_(*request, connection);
}

} // namespace vesk_core
