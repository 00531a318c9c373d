/*
 * Tests the HTTP client against small local servers whose handlers misbehave on purpose. A request
 * has two stages that can fail separately: send covers connecting, redirects and the response
 * headers, and read_up_to then fetches the body under a size limit. A status such as 404 is an
 * ordinary response, not an error.
 */
#include "harness/expect.hpp"
#include "harness/http_server.hpp"
#include "support/http.hpp"

namespace vesk_core {
namespace {

TEST(Http, PostsAndReadsAnyStatus) {
    HttpServer server(
        [](auto& request, auto& connection) { connection.reply("404 Not Found", request.body + "!"); });
    auto response = must(http::send({.method = "POST", .url = server.url("/a"), .body = "hello"}, {}));
    EXPECT_EQ(response.status_text(), "404 Not Found");
    // The reply is exactly 6 bytes, so a body that just fills the limit is still returned.
    EXPECT_EQ(must(response.read_up_to(6)), "hello!");
}

TEST(Http, SecretsStayWithTheHostTheyWereMeantFor) {
    // Another loopback address makes this a different host for the client.
    HttpServer other([](auto&, auto& connection) { connection.reply("200 OK", ""); }, "127.0.0.2");
    HttpServer first([&](auto& request, auto& connection) {
        // /a leads to /b on the same host, which may still get the cookie, and /b leads to the
        // other server, which may not.
        connection.reply("302 Found", "", {{"Location", request.path == "/a" ? "/b" : other.url("/c")}});
    });

    auto response = must(http::send({.url = first.url("/a"), .headers = {{"Cookie", "id=1"}}}, {}));

    EXPECT_EQ(response.url(), other.url("/c"));
    EXPECT_TRUE(first.requests().at(1).headers.contains("cookie"));
    EXPECT_FALSE(other.requests().at(0).headers.contains("cookie"));
}

TEST(Http, StopsReadingAtTheLimit) {
    HttpServer endless([](auto&, auto& connection) {
        connection.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        // Sending fails once the client has hung up, which ends the loop.
        while (connection.send(std::string(4096, 'x'))) {
        }
    });
    // Too long a body gives no value at all, not a shortened one.
    EXPECT_EQ(must(must(http::send({.url = endless.url()}, {})).read_up_to(100'000)), std::nullopt);
}

TEST(Http, AnAnswerThatBreaksOffOrNeverComesIsAnError) {
    // /cut gets 4 of the 10 promised bytes and then a close, /stalled gets the same but stays
    // open, and /silent gets no answer.
    HttpServer server([](auto& request, auto& connection) {
        if (request.path == "/loop")
            return connection.reply("302 Found", "", {{"Location", "/loop"}});
        if (request.path != "/silent")
            connection.send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf");
        if (request.path != "/cut")
            connection.hang();
    });
    EXPECT_FALSE(must(http::send({.url = server.url("/cut")}, {})).read_up_to(100));
    EXPECT_FALSE(http::send({.url = server.url("/silent")}, TimeLimit(50ms).token()));
    EXPECT_EQ(error_of(http::send({.url = server.url("/loop")}, {})), "too many redirects");

    std::stop_source stop;
    auto stalled = must(http::send({.url = server.url("/stalled")}, stop.get_token()));
    // The token given to send must also govern reading the body, or this read would wait for the
    // missing bytes.
    std::jthread stopper([&] { stop.request_stop(); });
    EXPECT_FALSE(stalled.read_up_to(100));
}

TEST(Http, RefusesWhatItCannotSend) {
    for (auto url : {"file:///etc/passwd", "http://", "nonsense"})
        EXPECT_FALSE(http::send({.url = url}, {})) << url;
    // The line break would start a second header, "Host: b". The error names the header, not the
    // connection, so the check comes first.
    EXPECT_EQ(error_of(http::send({.url = "http://127.0.0.1:1", .headers = {{"Key", "a\r\nHost: b"}}}, {})),
              "the header \"Key\" is not valid");
}

} // namespace
} // namespace vesk_core
