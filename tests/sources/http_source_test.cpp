/*
 * Checks the HTTP backend against a local server whose behaviour is chosen by the request's path.
 * Each test adds a source for one path, with a secret in its Authorization header, and searches
 * it. The server records the requests it gets, so a test can check both what was sent and what was
 * made of the answer. The secret must reach the server but not the warnings or errors.
 */
#include "fixtures.hpp"
#include "harness/http_server.hpp"

namespace vesk_core::sources {
namespace {

struct HttpSourceTest : WithSources {
    ListingSource& source_at(std::string_view path, int timeout_secs = 120) {
        return add({{"id", "mls"},
                    {"backend", "http"},
                    {"url", server.url(path)},
                    {"timeout_secs", timeout_secs},
                    {"headers", {{"Authorization", "Bearer hunter2"}}}});
    }

    // A path not named here, such as /endless, gets a header without a length and then blocks of 1
    // MiB of spaces until sending fails. The client therefore has to end that exchange itself.
    HttpServer server{[](const HttpRequest& request, HttpConnection& connection) {
        if (request.path == "/good")
            connection.reply("200 OK",
                             R"({"listings": [{"id": "1"}], "warnings": ["hunter2 expires soon"]})");
        else if (request.path == "/refuses")
            connection.reply("401 Unauthorized", "no such key:\n hunter2");
        else if (request.path == "/rubbish")
            connection.reply("200 OK", "<html>");
        else if (request.path == "/hangs")
            connection.hang();
        else if (connection.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"))
            while (connection.send(std::string(1 << 20, ' '))) {
            }
    }};
};

TEST_F(HttpSourceTest, PostsTheQueryWithTheConfiguredHeaders) {
    Query query{.zip = "55001"};
    auto reply = must(source_at("/good").search(query, {}));
    EXPECT_THAT(each(reply.listings, &Listing::id), ElementsAre("1"));
    // The header's value is "Bearer hunter2", but the secret is masked even where the server
    // repeats it without "Bearer".
    EXPECT_THAT(reply.warnings, ElementsAre("••• expires soon"));

    auto request = server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, to_json_text(query));
    EXPECT_EQ(request.headers["content-type"], "application/json");
    EXPECT_EQ(request.headers["authorization"], "Bearer hunter2");
}

TEST_F(HttpSourceTest, ABadAnswerIsAnErrorThatHoldsNoSecret) {
    // The line break and the space after it in the server's text become a single space, which
    // keeps the error on one line.
    EXPECT_EQ(error_of(source_at("/refuses").search({}, {})), "HTTP 401 Unauthorized: no such key: •••");
    EXPECT_THAT(error_of(source_at("/rubbish").search({}, {})), StartsWith("response is not valid JSON: "));
    // The body has no end, so this passes only if the size is checked while reading.
    EXPECT_EQ(error_of(source_at("/endless").search({}, {})), "response is larger than 64 MiB");
}

TEST_F(HttpSourceTest, ASilentServerTimesOut) {
    // The limit is 1 second in place of the helper's 120, because the server never answers and the
    // test has to wait it out.
    source_at("/hangs", 1);
    EXPECT_EQ(run_search().at(0).error, "mls timed out after 1s");
}

} // namespace
} // namespace vesk_core::sources
