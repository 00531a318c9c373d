// What a command or HTTP source answers.
#include "fuzz/fuzzer.hpp"
#include "model/merged_view.hpp"
#include "model/wording.hpp"
#include "sources/reply.hpp"

void vesk_core::fuzz(std::string_view input) {
    auto reply = sources::parse_reply(input);
    if (!reply)
        return;
    for (const auto& listing : reply->listings) {
        // What is stored has to read back, or the home would lose its snapshot.
        auto stored = from_json_text<Listing>(to_json_text(listing));
        if (!stored || stored->key("web") != listing.key("web"))
            std::abort();
    }
    auto view = research::merge_listings(reply->listings);
    expect_valid_json(research::title_of(view) + research::text(view));
}
