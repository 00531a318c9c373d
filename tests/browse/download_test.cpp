/*
 * Checks how a file is fetched for an agent, named and accepted. The first tests call the helpers
 * directly: clean_name, disposition_name, with_extension and check_document. The later ones run
 * download against small local servers whose handlers choose a reply by path, and so cover how the
 * helpers combine, what a redirect changes and which error the agent reads.
 */
#include "browse/download.hpp"
#include "browse/file_names.hpp"
#include "harness/expect.hpp"
#include "harness/http_server.hpp"

namespace vesk_core::browse {
namespace {

constexpr std::string_view pdf = "%PDF-1.4 deed";

TEST(FileNames, AreCleaned) {
    auto letters = [](std::size_t count) { return std::string(count, 'a'); };
    // Slashes, backslashes and control characters each become a dash, and dots and spaces at the
    // ends go. A name of 116 + 4 = 120 characters is kept whole. Of two names with 150 characters,
    // the one ending in .pdf is shortened before its extension, while .backup isn't kept and the
    // name is cut to 120 letters.
    const std::pair<std::string, std::string> cases[] = {
        {"a/b\\c\n\u0085é.pdf", "a-b-c--é.pdf"},
        {" ..report.pdf.. ", "report.pdf"},
        {"...", ""},
        {letters(116) + ".pdf", letters(116) + ".pdf"},
        {letters(146) + ".pdf", letters(110) + ".pdf"},
        {letters(143) + ".backup", letters(120)},
    };
    for (const auto& [name, cleaned] : cases)
        EXPECT_EQ(clean_name(name), cleaned);
}

TEST(FileNames, ComeFromTheDispositionAndTheContentType) {
    // The encoded filename* wins over a plain filename, whatever their order. In it, broken
    // escapes such as %zz and %4 stay as text, and the stray byte %FF becomes U+FFFD. A language
    // tag between the quotes, or a parameter name in capitals, gives no name.
    const std::pair<std::string_view, OptionalText> dispositions[] = {
        {R"(attachment; filename="a b.pdf")", "a b.pdf"},
        {"filename=a.pdf; filename*=UTF-8''%C3%A9%20%zz%FF%4", "é %zz\uFFFD%4"},
        {"filename*=UTF-8'en'x.pdf; filename=a.pdf", std::nullopt},
        {"inline; FILENAME=a.pdf", std::nullopt},
    };
    for (const auto& [header, name] : dispositions)
        EXPECT_EQ(disposition_name(header), name);

    // An extension that is already known stays even if the content type disagrees. ".backup"
    // doesn't count as one, so .txt is added after it, and a type that says nothing about the
    // content adds nothing.
    EXPECT_EQ(with_extension("scan.tiff", "image/png"), "scan.tiff");
    EXPECT_EQ(with_extension("notes.backup", "text/plain ; charset=x"), "notes.backup.txt");
    EXPECT_EQ(with_extension("data", "application/octet-stream"), "data");
}

TEST(Documents, AreRefusedWhenTheyAreEvidentlySomethingElse) {
    EXPECT_THAT(error_of(check_document("u", "a.txt", "", "")), StartsWith("u sent an empty file"));
    // The content decides here, past leading white space and in either case, although the name
    // ends in .pdf.
    EXPECT_THAT(error_of(check_document("u", "a.pdf", "", " \n<!DOCTYPE HTML>")),
                StartsWith("u sent a web page"));
    EXPECT_THAT(error_of(check_document("u", "a.PDF", "", "abc")),
                StartsWith("u should be a PDF but isn't one (3 bytes of something else). Open the page"));
    // The marker %PDF- must lie within the first 1,024 bytes. After 1,020 other bytes it ends at
    // byte 1,025 and is too late; after 1,019 it just fits.
    EXPECT_FALSE(check_document("u", "a", "application/pdf", std::string(1020, 'x').append(pdf)));
    EXPECT_TRUE(check_document("u", "a", "application/pdf", std::string(1019, 'x').append(pdf)));
    EXPECT_TRUE(check_document("u", "a.txt", "text/plain", "abc"));
}

TEST(Download, IsNamedByTheAgentTheServerOrTheAddress) {
    HttpServer site([](const HttpRequest& request, HttpConnection& connection) {
        http::Headers headers{{"Content-Type", "Application/PDF"}};
        if (request.path == "/named")
            headers.emplace_back("Content-Disposition", "attachment; filename=../report.pdf");
        if (request.path == "/moved")
            return connection.reply("302 Found", "", {{"Location", "/plat%20map?page=a/b"}});
        connection.reply("200 OK", pdf, headers);
    });
    // Passes the agent's wish as the name; an empty one leaves the choice to the server's header
    // and then to the address.
    auto name_of = [&](std::string_view path, const OptionalText& name) {
        return must(download(site.url(path), {}, name, {})).name;
    };
    EXPECT_EQ(name_of("/named", "Survey 2019"), "Survey 2019.pdf");
    // "..." cleans to nothing, so the server's name is next: "../report.pdf" becomes
    // "..-report.pdf" and then loses its leading dots.
    EXPECT_EQ(name_of("/named", "..."), "-report.pdf");
    // The name comes from the address after the redirect, decoded and without its query, so the
    // slash in "a/b" doesn't count. The extension comes from the content type, whose capitals
    // don't matter.
    EXPECT_EQ(name_of("/moved", {}), "plat map.pdf");
    EXPECT_EQ(name_of("", {}), "download.pdf");
}

TEST(Download, KeepsTheCookiesFromAnotherHost) {
    // Listens on a second loopback address, which makes it another host to the client. It is
    // declared before site because site's handler uses it until site is destroyed.
    HttpServer other([](const HttpRequest&, HttpConnection& connection) { connection.reply("200 OK", pdf); },
                     "127.0.0.2");
    HttpServer site([&](const HttpRequest&, HttpConnection& connection) {
        connection.reply("302 Found", "", {{"Location", other.url("/deed.pdf")}});
    });
    EXPECT_EQ(must(download(site.url(), {"Browser/1", "session=1"}, {}, {})).bytes, pdf);
    EXPECT_EQ(site.requests().at(0).headers.at("cookie"), "session=1");
    // The redirect drops the cookie but keeps the user agent, so a session isn't handed to the
    // host that is redirected to.
    EXPECT_FALSE(other.requests().at(0).headers.contains("cookie"));
    EXPECT_EQ(other.requests().at(0).headers.at("user-agent"), "Browser/1");
}

TEST(Download, TellsTheAgentWhyItFailed) {
    HttpServer site([](const HttpRequest& request, HttpConnection& connection) {
        if (request.path == "/missing")
            return connection.reply("404 Not Found", "");
        // The body is a PDF, so only the content type can cause this refusal.
        if (request.path == "/page")
            return connection.reply("200 OK", pdf, {{"Content-Type", "text/html; charset=utf-8"}});
        // Promises 100 bytes and closes after 5. The part that came looks like a PDF but must not
        // pass for the whole file.
        if (request.path == "/cut")
            return void(connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n%PDF-"));
        if (request.path == "/declared") {
            // Sends no body and keeps the connection open, so the refusal has to come from the
            // declared length alone.
            connection.send("HTTP/1.1 200 OK\r\nContent-Length: 300000000\r\n\r\n");
            return connection.hang();
        }
        // Any other path, such as /endless, gets a body of undeclared length. The loop ends when
        // send fails, which happens once the client hangs up at its limit.
        connection.send("HTTP/1.1 200 OK\r\n\r\n");
        for (std::string more(1 << 20, 'x'); connection.send(more);) {
        }
    });
    const std::pair<std::string_view, std::string> cases[] = {
        {"/missing", "/missing returned 404 Not Found. If it needs a sign-in"},
        {"/page", "/page is a web page, not a file."},
        {"/cut", "couldn't download " + site.url("/cut: ")},
        {"/declared", "/declared is larger than the 200.0 MB limit for attached files"},
        {"/endless", "/endless is larger than the 200.0 MB limit for attached files"},
    };
    for (const auto& [path, error] : cases)
        EXPECT_THAT(error_of(download(site.url(path), {}, {}, {})), HasSubstr(error));
}

} // namespace
} // namespace vesk_core::browse
