// The lines that an agent sends to the tool server.
#include "fuzz/fuzzer.hpp"
#include "fuzz/sqlite_memory.hpp"
#include "harness/temp_dir.hpp"
#include "mcp/server.hpp"
#include "model/listing.hpp"

void vesk_core::fuzz(std::string_view input) {
    // Bound to no home and without a bridge, the server has no tool that runs or fetches anything.
    static TempDir folder;
    static mcp::Server server{.db = Db::init(Sql::open(":memory:").take()).take(),
                              .paths = {folder.path(), folder.path()}};

    static const bool homed =
        server.db.observe_one("web", {.address = "12 Elm St", .zip = "55401"}, 1).has_value();
    if (!homed)
        std::abort();

    // What the tools write goes again.
    auto undone = server.db.sql().begin().take();
    for (auto line : split_lines(input)) {
        // As the server reads them: it ends at a line that is not UTF-8.
        if (!is_utf8(line))
            return;
        if (auto reply = server.handle_line(line))
            expect_valid_json(*reply);
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vesk_core::give_sqlite_plain_memory();
    vesk_core::make_folders_in_memory();
    return 0;
}
