/*
 * Parses a version by cutting suffixes off its end, and then requires exactly three numbers in
 * what is left. Build metadata is checked but not stored, so "1.0.0+a" and "1.0.0+b" compare
 * equal.
 */
#include "shell/semantic_version.hpp"

#include "support/text.hpp"

#include <glib.h>

#include <algorithm>

namespace vesk_core::shell {
namespace {

bool is_identifier(std::string_view part) {
    return !part.empty() &&
           std::ranges::all_of(part, [](char byte) { return g_ascii_isalnum(byte) || byte == '-'; });
}

std::optional<std::int64_t> number_in(std::string_view part) {
    // A leading hyphen is part of a word here, not a sign: "-1" in a pre-release stays text.
    return part.starts_with('-') ? std::nullopt : parse_integer(part);
}

// Cuts the text at the first separator, and gives the dotted parts that followed it.
std::vector<std::string_view> take_suffix(std::string_view& text, char separator) {
    auto start = text.find(separator);
    if (start == std::string_view::npos)
        return {};
    return split(std::exchange(text, text.substr(0, start)).substr(start + 1), '.');
}

} // namespace

Result<SemanticVersion> SemanticVersion::parse(std::string_view text) {
    auto rest = text;
    // The build is cut first because it may contain hyphens: in "1.0.0+a-b" there is no
    // pre-release.
    auto build = take_suffix(rest, '+');
    auto pre_release = take_suffix(rest, '-');
    auto numbers = split(rest, '.');
    if (numbers.size() != 3 ||
        !std::ranges::all_of(numbers, &std::optional<std::int64_t>::has_value, number_in) ||
        !std::ranges::all_of(pre_release, is_identifier) || !std::ranges::all_of(build, is_identifier))
        return fail("{} is not a version", in_quotes(text));

    // False sorts before true, which puts "2.0.0-beta.1" before "2.0.0"; by the list alone, the
    // empty one would come first.
    SemanticVersion version{.is_final = pre_release.empty()};
    std::ranges::transform(numbers, version.numbers.begin(),
                           [](auto part) { return number_in(part).value_or(0); });
    for (auto part : pre_release) {
        if (auto number = number_in(part))
            version.pre_release.emplace_back(*number);
        else
            version.pre_release.emplace_back(std::string(part));
    }
    return version;
}

} // namespace vesk_core::shell
