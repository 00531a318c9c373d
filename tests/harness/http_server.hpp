// A web server on loopback. The handler writes the answer's bytes itself, so it can also misbehave.
#pragma once

#include "support/guarded.hpp"
#include "support/http.hpp"
#include "support/socket.hpp"
#include "support/tasks.hpp"

#include <map>

namespace vesk_core {

struct HttpRequest {
    std::string method;
    std::string path;                           // with its query
    std::map<std::string, std::string> headers; // by lower-case name
    std::string body;
};

struct HttpConnection {
    Descriptor& socket;
    std::stop_token stop; // fires when the server ends

    // False once the client has gone.
    bool send(std::string_view bytes) { return socket.write(bytes, stop).has_value(); }
    // A whole answer; the status reads like "200 OK".
    void reply(std::string_view status, std::string_view body, const http::Headers& headers = {});
    void hang() { sleep_for(std::chrono::hours(1), stop); }
};

class HttpServer {
public:
    using Handler = std::function<void(const HttpRequest&, HttpConnection&)>;

    explicit HttpServer(Handler handler, const std::string& host = "127.0.0.1");

    std::string url(std::string_view path = "") const {
        return fmt::format("http://{}{}", listener_.address(), path);
    }
    std::vector<HttpRequest> requests() { return requests_.copy(); }

private:
    void serve(Descriptor socket, const std::stop_token& stop);

    Handler handler_;
    Listener listener_;
    Guarded<std::vector<HttpRequest>> requests_;
    Tasks tasks_;
};

} // namespace vesk_core
