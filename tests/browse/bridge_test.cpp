/*
 * Runs the bridge's server and client against each other and against hand-written bytes, over real
 * local sockets. The server tests send raw text through answer_to and compare whole answers, so
 * they also show when the connection closes. The client tests put a one-shot listener in the
 * server's place, to send replies that a real server wouldn't. The last test checks the URL
 * parsing.
 */
#include "browse/address.hpp"
#include "browse/client.hpp"
#include "browse/server.hpp"
#include "harness/expect.hpp"
#include "harness/processes.hpp"

#include <sys/socket.h>

namespace vesk_core::browse {
namespace {

// Everything that comes back to the bytes before the server closes the connection.
std::string answer_to(const Server& server, std::string_view bytes) {
    auto connection = must(connect_to(server.address()));
    must(connection.write(bytes));
    // Ends the input but leaves the reading side open. A request without a newline is complete
    // only once the server sees this end.
    shutdown(connection.get(), SHUT_WR);
    std::string answer;
    LineReader lines(connection);
    while (auto line = must(lines.next()))
        answer += *line + '\n';
    return answer;
}

struct BridgeServer : testing::Test {
    // A failure returned by the handler reaches the client as an error reply with the same text,
    // which the wrong token below relies on.
    Server server{must(Listener::open()), [](const Request& request, const Descriptor&) -> Result<Reply> {
                      if (request.token != "t")
                          return fail("who?");
                      return reply::Skipped{"fine"};
                  }};
    std::string request = to_line(Request{"t", action::Back{}});
    std::string answer = to_line(reply::Skipped{"fine"});
};

TEST_F(BridgeServer, AnswersOnlyTheFirstLineOfAConnection) {
    EXPECT_EQ(answer_to(server, request + request), answer);
    EXPECT_EQ(answer_to(server, trim(request)), answer);
    EXPECT_EQ(answer_to(server, ""), "");
    // Bytes that aren't UTF-8 end the connection without an answer, while a readable line that is
    // no request gets an error reply.
    EXPECT_EQ(answer_to(server, "\xff\n"), "");
    for (const char* bad : {"\n", "{}\n"})
        EXPECT_THAT(answer_to(server, bad), StartsWith(R"({"result":"error","message":"bad request: )"));
    EXPECT_EQ(to_line(must(Client{server.address(), "other"}.call(action::Back{}))),
              to_line(reply::Error{"who?"}));
}

TEST_F(BridgeServer, RefusesALineBeyondItsLimit) {
    // Padding and request together make exactly longest_request bytes, not counting the newline.
    // Leading spaces are harmless in JSON, so the line at the limit is answered and the one with
    // twice the padding is refused.
    std::string padding(Server::longest_request - trim(request).size(), ' ');
    EXPECT_EQ(answer_to(server, padding + request), answer);
    EXPECT_THAT(answer_to(server, padding + padding + request), HasSubstr("bad request: the line is longer"));
}

TEST_F(BridgeServer, DropsIdleConnectionsToServeNewOnes) {
    std::vector<Descriptor> idle;
    // Opens far more connections than may wait, so the server has to drop the oldest before it can
    // answer the new one.
    while (idle.size() < 4 * Server::most_waiting)
        idle.push_back(must(connect_to(server.address())));
    EXPECT_EQ(answer_to(server, request), answer);
    // The end of the stream, not an error, shows that the server closed the oldest connection.
    EXPECT_EQ(must(LineReader(idle.front()).next()), std::nullopt);
}

TEST(BridgeClient, SaysHowAnExchangeFailed) {
    const std::pair<std::string_view, std::string> cases[] = {
        {"", "Vesk closed the connection without an answer"},
        {"\n", "Vesk closed the connection without an answer"},
        {"\xff\n", "Vesk didn't answer: stream did not contain valid UTF-8"},
        {R"({"result":"maybe"})", "Vesk sent something unexpected: unknown variant `maybe`"},
    };
    Client client;
    for (const auto& [sent, error] : cases) {
        auto listener = must(Listener::open());
        client.addr = listener.address();
        // The thread is joined at the end of each pass, before the listener it refers to is
        // destroyed. It reads the request before it writes, since closing a socket with unread
        // input can reset the connection and change the client's error.
        std::jthread application([&, sent = sent] {
            auto connection = must(listener.accept({}));
            must(LineReader(connection).next());
            must(connection.write(sent));
        });
        EXPECT_THAT(error_of(client.call(action::Back{})), StartsWith(error));
    }

    // Counts on nothing listening on this port.
    client.addr = "127.0.0.1:1";
    EXPECT_EQ(error_of(client.call(action::Back{})),
              "can't reach Vesk's browser (Connection refused); is the app still open?");
    // The address still refuses connections, so these errors show that the URL is checked before
    // the client connects.
    EXPECT_EQ(error_of(client.call(action::Open{"file:///etc"})), "not a web page URL: file:///etc");
    EXPECT_EQ(error_of(client.call(action::SaveFile{" ftp://a"})), "not a web page URL:  ftp://a");
}

TEST(BridgeClient, NeedsBothVariables) {
    ScopedVariable address(address_variable, "127.0.0.1:1");
    // A token that is set but empty counts as missing.
    ScopedVariable token(token_variable, "");
    EXPECT_FALSE(Client::from_env());
}

TEST(Addresses, AreParsedAsLenientlyAsByABrowser) {
    // Only the spaces around the URL are removed; the capitals, the inner space and the bare %
    // stay as written.
    EXPECT_EQ(must(parse_url(" HTTPS://a.example/a b?c=100%|é ")), "HTTPS://a.example/a b?c=100%|é");
    for (std::string bad : {"http://", "http://a b/", "http://a:port/"})
        EXPECT_THAT(error_of(parse_url(bad)), StartsWith("bad URL " + bad + ": "));
}

} // namespace
} // namespace vesk_core::browse
