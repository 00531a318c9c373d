/*
 * Runs the photo cache against a local HTTP server that answers with awkward pages: a wrong type,
 * an unknown signature, an SVG, an oversized body and a 404. The fixture gives each test its own
 * folder and server. The tests then judge a load by its type, bytes or error, by the requests the
 * server saw and by what is on disk.
 */
#include "harness/expect.hpp"
#include "harness/http_server.hpp"
#include "harness/temp_dir.hpp"
#include "store/photos.hpp"

namespace vesk_core {
namespace {

struct PhotoCache : testing::Test {
    TempDir folder;
    Photos photos{folder / "photos"};
    HttpServer site{[](const HttpRequest& request, HttpConnection& connection) {
        const std::map<std::string, std::pair<std::string, std::string>> pages = {
            {"/mislabelled", {"image/jpeg", "\x89PNG...."}},
            {"/declared", {"Image/AVIF; charset=x", "no signature"}},
            {"/drawing", {"image/svg+xml", "<svg/>"}},
        };
        // (25 << 20) + 1 is 26,214,401 bytes, one past 25 MB.
        if (request.path == "/huge")
            return connection.reply("200 OK", std::string((25 << 20) + 1, 'x'));
        if (auto page = pages.find(request.path); page != pages.end())
            return connection.reply("200 OK", page->second.second, {{"Content-Type", page->second.first}});
        connection.reply("404 Not Found", "");
    }};
};

TEST_F(PhotoCache, DownloadsOnceAndBelievesTheBytesBeforeTheServer) {
    // Four loads may cause only two requests, so the second round has to come from the folder,
    // with the type still known.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(must(photos.load(site.url("/mislabelled"), {})).type, "image/png");
        EXPECT_EQ(must(photos.load(site.url("/declared"), {})).type, "image/avif");
    }
    EXPECT_EQ(site.requests().size(), 2u);
}

// "a" cannot be fetched, so the lookup by hash must come before the address is checked.
TEST_F(PhotoCache, FindsStoredFilesByTheHashOfTheAddress) {
    folder.write("photos/af63dc4c8601ec8c.webp", "stored"); // FNV-1a of "a"
    EXPECT_EQ(must(photos.load("a", {})).bytes, "stored");
}

TEST_F(PhotoCache, KeepsNothingThatIsNoPhoto) {
    const std::pair<std::string, const char*> cases[] = {
        {"file:///etc/passwd", "not a web photo URL"},
        {site.url("/drawing"), "not an image (image/svg+xml)"},
        {site.url("/huge"), "photo is larger than 25 MB"},
        {site.url("/gone"), "returned 404 Not Found"},
    };
    for (const auto& [url, error] : cases)
        EXPECT_THAT(error_of(photos.load(url, {})), HasSubstr(error));
    // Failed loads must not even create the folder.
    EXPECT_FALSE(path_exists(folder / "photos"));
}

} // namespace
} // namespace vesk_core
