/*
 * Compares two states of a saved search, home by home, and reports new homes and moved values.
 * Rows are first paired by source, then each pair may contribute a price, a status or both to the
 * home's single change. A home known before must have at least one row on each side.
 */
#include "model/watch.hpp"

namespace vesk_core::watch {
namespace {

using Rows = std::vector<Row>;

// Sources disagree with each other all the time, so each is compared with itself. Only a home that has
// passed to other sources altogether is compared across them.
std::vector<std::pair<const Row*, const Row*>> comparable(const Rows& before, const Rows& after) {
    std::vector<std::pair<const Row*, const Row*>> pairs;
    for (const auto& row : after)
        if (auto earlier = std::ranges::find(before, row.source, &Row::source); earlier != before.end())
            pairs.emplace_back(&*earlier, &row);
    // Needs both lists to be non-empty, as it takes the first row of each.
    if (pairs.empty())
        pairs.emplace_back(&before.front(), &after.front());
    return pairs;
}

std::optional<Change> change_of(const std::string& key, const Rows& before, const Rows& after) {
    Change change{.key = key};
    for (auto [from, to] : comparable(before, after)) {
        // Among prices that moved, the lowest new one wins: 300 to 290 and 310 to 280 report 310
        // to 280. A price that disappeared is no change.
        if (to->price && to->price != from->price && (!change.price_to || to->price < change.price_to)) {
            change.price_from = from->price;
            change.price_to = to->price;
        }
        // The first status that moved is kept, so it may come from another source than the price.
        if (to->status && to->status != from->status && !change.status_to) {
            change.status_from = from->status;
            change.status_to = to->status;
        }
    }
    return change.price_to || change.status_to ? std::optional(change) : std::nullopt;
}

} // namespace

std::vector<Change> compare(const Homes& baseline, const Homes& current) {
    std::vector<Change> changes;
    // Walks only the current homes; one found only in the baseline yields nothing here.
    for (const auto& [key, rows] : current) {
        auto before = baseline.find(key);
        if (before == baseline.end())
            changes.push_back({.key = key, .new_ = true});
        else if (auto change = change_of(key, before->second, rows))
            changes.push_back(std::move(*change));
    }
    return changes;
}

} // namespace vesk_core::watch
