// What the tests of the sources share: a database, and sources made from settings or from functions.
#pragma once

#include "harness/expect.hpp"
#include "harness/temp_dir.hpp"
#include "sources/search.hpp"
#include "sources/sources_file.hpp"

namespace vesk_core::sources {

// Answers searches, links and requests for details with what the test last put there.
struct ScriptedSource : ListingSource {
    // The label is the id in capitals, so a message with "A" in it shows the label of source "a".
    explicit ScriptedSource(const std::string& id) : ListingSource(id, upper(id)) {}

    // The query and the stop token are ignored. A test must set on_search first, because calling
    // an empty std::function throws.
    Result<SearchReply> search(const Query&, const std::stop_token&) override { return on_search(); }
    // Two scripted sources both accept "link:1", so which one gets it depends on their order and
    // on whether they are enabled.
    bool opens_link(std::string_view url) const override { return url.starts_with("link:"); }
    Result<Listing> open_link(std::string_view url, const std::stop_token& stop) override {
        // Recorded before answering, so failed attempts count as well.
        opened.emplace_back(url);
        return on_page(url, stop);
    }
    // Details ask on_page for the empty address, so a test puts its details page under "". These
    // requests are not added to opened.
    Result<Listing> fetch_details(const Listing&, const std::stop_token& stop) override {
        return on_page("", stop);
    }

    std::function<Result<SearchReply>()> on_search;
    std::function<Result<Listing>(std::string_view, const std::stop_token&)> on_page;
    std::vector<std::string> opened;
};

// The number sets id, address and link together: home(1) is at 1 Elm St and opens as "link:1".
inline Listing home(int number, std::optional<Price> price = 400'000, OptionalText status = "for_sale") {
    return {.id = std::to_string(number),
            .address = fmt::format("{} Elm St", number),
            .zip = "55001",
            .price = price,
            .status = std::move(status),
            .url = fmt::format("link:{}", number)};
}

// A home with an address has the same key whichever source reports it, so no source id is needed.
inline std::string key(int number) {
    return home(number).key("");
}

inline Json shell_entry(std::string_view id, std::string_view script, int timeout_secs = 120) {
    return {{"id", id},
            {"backend", "command"},
            {"command", "sh"},
            {"args", {"-c", script}},
            {"timeout_secs", timeout_secs}};
}

struct WithSources : testing::Test {
    // The list shares ownership of the source, so the reference stays valid when the list grows.
    ScriptedSource& add_scripted(const std::string& id) {
        auto source = std::make_shared<ScriptedSource>(id);
        sources.push_back({.source = source, .timeout_secs = 120});
        return *source;
    }

    // The entry goes through the real settings parser as text, so a test also covers how its
    // settings are read. The file holds one entry, hence front().
    ListingSource& add(const Json& entry, std::shared_ptr<PageLoader> loader = nullptr) {
        auto file = must(SourcesFile::parse(to_json_text(Json{{"sources", Json::array({entry})}})));
        return *sources.emplace_back(build_with(file, folder / "sources", std::move(loader)).front()).source;
    }

    // In the order in which they were reported.
    std::vector<search::SourceOutcome> run_search(const search::Request& request = {}) {
        std::vector<search::SourceOutcome> outcomes;
        // Stays empty if the done callback never runs. Comparing it with the final count shows
        // that the callback ran, and after the last outcome.
        std::optional<std::size_t> done_after;
        search::Listener listener{[&](const auto& outcome) { outcomes.push_back(outcome); },
                                  [&] { done_after = outcomes.size(); }};
        must(search::run(db, sources, request, listener, {}));
        EXPECT_EQ(done_after, outcomes.size());
        return outcomes;
    }

    // Declared first because the database file lives in it. Destruction runs in reverse, so the
    // folder outlasts both the sources and the database.
    TempDir folder;
    Guarded<Db> db{must(Db::open(folder / "vesk.sqlite3"))};
    SourceList sources;
};

} // namespace vesk_core::sources
