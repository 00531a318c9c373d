// HTTP requests over libsoup, through the desktop's proxy settings. A request has no time limit of its own:
// give it the token of a TimeLimit, which then covers the reading of the body too.
#pragma once

#include "support/result.hpp"

#include <cstdint>
#include <memory>
#include <stop_token>
#include <vector>

namespace vesk_core::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
    std::string method = "GET";
    std::string url;
    // After a redirect to another host only User-Agent, Accept and Content-Type are sent on: the others may
    // hold cookies or keys.
    Headers headers;
    std::string body;
};

// An answer whose head has arrived. Read it on the thread that sent the request.
class Response {
public:
    struct Exchange;

    explicit Response(std::unique_ptr<Exchange> exchange);
    Response(Response&&) noexcept;
    ~Response();

    unsigned status() const;
    bool succeeded() const { return status() / 100 == 2; }
    // "404 Not Found".
    std::string status_text() const;
    // Where the answer came from, after redirects.
    std::string url() const;
    std::optional<std::string> header(const char* name) const;
    std::optional<std::uint64_t> declared_length() const;

    // The next piece of the body, valid until the next call; empty at the end. A body that breaks off is
    // an error.
    Result<std::string_view> read();
    // The whole body, or none as soon as it is known to be longer than the limit.
    Result<std::optional<std::string>> read_up_to(std::size_t limit);

private:
    std::unique_ptr<Exchange> exchange_;
};

// Follows redirects. Any status is an answer, not an error.
Result<Response> send(Request request, const std::stop_token& stop);

} // namespace vesk_core::http
