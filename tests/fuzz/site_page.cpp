// The listing site's pages, and the replies embedded in them.
#include "fuzz/fuzzer.hpp"
#include "sources/redfin/home_page.hpp"
#include "sources/redfin/search_page.hpp"

void vesk_core::fuzz(std::string_view input) {
    using namespace sources::redfin;
    // Few mutations of a page leave its embedded replies readable, so the input also stands for each of them.
    auto reply = read_reply(input);
    auto page = read_state(input).value_or(PageState{reply, reply, reply, reply, reply});

    if (auto found = read_search_page(page, Site())) {
        apply_criteria(*found, {.city = "Austin", .keywords = "pool"}, {"/city/1/TX/Austin", "Austin"}, page);
        expect_valid_json(found->listings);
    }
    if (auto home = read_home_page(page, "https://site.example/TX/Austin/1-Elm-St-78701/home/1"))
        expect_valid_json(*home);
    ignore(read_city(reply, "Austin", "TX"));
    Site().home_path(input);
}
