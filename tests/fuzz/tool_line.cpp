// A line that an agent sends to the tool server, or a local program to the bridge.
#include "fuzz/fuzzer.hpp"
#include "harness/temp_dir.hpp"
#include "mcp/server.hpp"
#include "model/listing.hpp"

void vesk_core::fuzz(std::string_view input) {
    // Bound to no home and without a bridge, the server has no tool that runs or fetches anything.
    static TempDir folder;
    static mcp::Server server{.db = Db::open(folder / "vesk.sqlite3").take(),
                              .paths = {folder.path(), folder.path()}};

    static const bool homed =
        server.db.observe_one("web", {.address = "12 Elm St", .zip = "55401"}, 1).has_value();
    if (!homed)
        std::abort();

    // What the tools write goes again.
    auto undone = server.db.sql().begin().take();
    for (auto line : split_lines(input)) {
        if (auto reply = server.handle_line(line))
            expect_valid_json(*reply);
        ignore(browse::read_request(line));
    }
}
