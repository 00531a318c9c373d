/*
 * Handles text as UTF-8 that may contain NULs and broken bytes. Most functions walk it through
 * first_character() or last_character(), which consume at least one byte, so the loops always
 * advance. A broken byte counts as one character of its own. Functions that return views point
 * into the caller's bytes, which must outlive them, while those that change text build a new
 * string.
 */
#include "support/text.hpp"

#include "support/glib.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace vesk_core {
namespace {

constexpr char32_t replacement_code = 0xFFFD;
constexpr std::string_view replacement = "\uFFFD";

// Steps back over at most three continuation bytes, then reads forward to check that one character
// fills exactly that span. For C3 A9 the span is 2 and so is the character. For 61 A9 the span is
// also 2, but "a" takes only 1, so the last byte is broken. The text must not be empty.
Character last_character(std::string_view text) {
    auto is_continuation = [](char byte) { return (byte & 0xC0) == 0x80; };
    std::size_t size = 1;
    while (size < 4 && size < text.size() && is_continuation(text[text.size() - size]))
        ++size;
    auto character = first_character(text.substr(text.size() - size));
    return character.size == size ? character : Character{replacement_code, 1};
}

// How many bytes at the start are whole characters, found by GLib at once rather than character by
// character. It stops at a NUL too, which is a character of its own here.
std::size_t sound_prefix(std::string_view bytes) {
    const gchar* end = nullptr;
    g_utf8_validate_len(bytes.data(), bytes.size(), &end);
    return static_cast<std::size_t>(end - bytes.data());
}

// A genuine U+FFFD in the text takes three bytes, so the size of 1 tells a broken byte from it.
bool is_broken(Character character) {
    return character.code == replacement_code && character.size == 1;
}

// GLib stops at a NUL, so the pieces between NULs are mapped one by one.
std::string map_case(std::string_view text, char* (*map)(const char*, gssize)) {
    // The pieces are views into this string, so it has to stay alive until they are mapped.
    auto valid = lossy_utf8(text);
    std::vector<std::string> pieces;
    for (auto piece : split(valid, '\0'))
        pieces.push_back(take_string(map(piece.data(), static_cast<gssize>(piece.size()))));
    // The explicit length makes the separator one NUL byte; from a plain "\0" the view would be
    // empty and the NULs would be lost.
    return join(pieces, {"\0", 1});
}

std::string map_ascii(std::string_view text, char (*map)(char)) {
    std::string mapped(text);
    std::ranges::transform(mapped, mapped.begin(), map);
    return mapped;
}

std::string_view short_escape(char32_t code) {
    constexpr std::pair<char32_t, std::string_view> escapes[] = {
        {'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}, {'\0', "\\0"}};
    for (auto [escaped, escape] : escapes)
        if (escaped == code)
            return escape;
    return {};
}

} // namespace

// The text must not be empty. ASCII, NUL included, is answered without GLib.
Character first_character(std::string_view text) {
    if (static_cast<unsigned char>(text.front()) < 0x80)
        return {static_cast<char32_t>(text.front()), 1};
    gunichar code = g_utf8_get_char_validated(text.data(), static_cast<gssize>(text.size()));
    // For a malformed or truncated sequence GLib returns a value beyond the range of Unicode,
    // which fails this check just as a surrogate does. Only one byte is then consumed, so reading
    // resumes at the very next one.
    if (!g_unichar_validate(code))
        return {replacement_code, 1};
    return {code, static_cast<std::size_t>(g_unichar_to_utf8(code, nullptr))};
}

std::size_t count_characters(std::string_view text) {
    std::size_t count = 0;
    for (; !text.empty(); ++count)
        text.remove_prefix(first_character(text).size);
    return count;
}

std::string_view first_characters(std::string_view text, std::size_t count) {
    // No character is shorter than a byte.
    if (text.size() <= count)
        return text;
    // `rest` loses the characters to keep, and the difference in size is their length: for 2 of
    // "héllo", 6 bytes less the 3 of "llo" leave "hé".
    auto rest = text;
    for (; count > 0 && !rest.empty(); --count)
        rest.remove_prefix(first_character(rest).size);
    return text.substr(0, text.size() - rest.size());
}

std::string_view last_characters(std::string_view text, std::size_t count) {
    auto rest = text;
    for (; count > 0 && !rest.empty(); --count)
        rest.remove_suffix(last_character(rest).size);
    return text.substr(rest.size());
}

bool is_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        bytes.remove_prefix(sound_prefix(bytes));
        if (bytes.empty())
            break;
        // The prefix ended at a NUL or at a broken byte. The NUL is sound and is stepped over;
        // only the other makes the text invalid.
        auto character = first_character(bytes);
        if (is_broken(character))
            return false;
        bytes.remove_prefix(character.size);
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    std::string text;
    // A first estimate only: each broken byte grows to the three bytes of U+FFFD, so "a", FF, "b"
    // becomes five bytes.
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        auto sound = sound_prefix(bytes);
        text.append(bytes.substr(0, sound));
        bytes.remove_prefix(sound);
        if (bytes.empty())
            break;
        auto character = first_character(bytes);
        text += is_broken(character) ? replacement : bytes.substr(0, character.size);
        bytes.remove_prefix(character.size);
    }
    return text;
}

bool is_white_space(char32_t code) {
    // GLib leaves out the vertical tab and the next-line character.
    return g_unichar_isspace(code) || code == 0x0B || code == 0x85;
}

bool is_alphabetic(char32_t code) {
    // Letter numbers, such as the Roman numeral U+2167, count as alphabetic here, though GLib does
    // not class them as letters.
    return g_unichar_isalpha(code) || g_unichar_type(code) == G_UNICODE_LETTER_NUMBER;
}

bool is_bidirectional_control(char32_t code) {
    return code == 0x061c || code == 0x200e || code == 0x200f || (code >= 0x202a && code <= 0x202e) ||
           (code >= 0x2066 && code <= 0x2069);
}

bool is_plain_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char byte) { return byte == '\t' || g_ascii_isprint(byte); });
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// A broken byte reads as U+FFFD, which is not white space, so trimming stops there and keeps it.
std::string_view trim_start(std::string_view text) {
    while (!text.empty() && is_white_space(first_character(text).code))
        text.remove_prefix(first_character(text).size);
    return text;
}

std::string_view trim_end(std::string_view text) {
    while (!text.empty() && is_white_space(last_character(text).code))
        text.remove_suffix(last_character(text).size);
    return text;
}

std::string_view trim(std::string_view text) {
    return trim_end(trim_start(text));
}

// `characters` is a set of single bytes, not a prefix or suffix. With "-", "--a-b--" loses its
// first two bytes, then is cut after index 2, giving "a-b". If every byte is in the set, nothing
// remains: the second search gives npos, and adding 1 wraps it to 0.
std::string_view trim_any(std::string_view text, std::string_view characters) {
    text.remove_prefix(std::min(text.find_first_not_of(characters), text.size()));
    return text.substr(0, text.find_last_not_of(characters) + 1);
}

OptionalText non_blank(const OptionalText& text) {
    auto trimmed = text ? trim(*text) : "";
    return trimmed.empty() ? std::nullopt : OptionalText(trimmed);
}

// Gives one piece more than there are separators, so the result is never empty: "a,,b" has an
// empty middle piece, and an empty text gives one empty piece.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (std::size_t end; (end = text.find(separator)) != std::string_view::npos; text.remove_prefix(end + 1))
        pieces.push_back(text.substr(0, end));
    pieces.push_back(text);
    return pieces;
}

std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    for (text = trim_start(text); !text.empty(); text = trim_start(text)) {
        // Leading white space is already gone, so the word found here has at least one character.
        auto rest = text;
        while (!rest.empty() && !is_white_space(first_character(rest).code))
            rest.remove_prefix(first_character(rest).size);
        words.push_back(text.substr(0, text.size() - rest.size()));
        text = rest;
    }
    return words;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    // A final line break ends the last line rather than starting another, so only one empty piece
    // is dropped: "a\r\nb\n" gives "a" and "b", "a\n\n" gives "a" and an empty line, and an empty
    // text gives no lines.
    auto lines = split(text, '\n');
    if (lines.back().empty())
        lines.pop_back();
    for (auto& line : lines)
        if (line.ends_with('\r'))
            line.remove_suffix(1);
    return lines;
}

std::vector<std::string_view> non_blank_lines(std::string_view text) {
    auto lines = split_lines(text);
    // Trimming only decides which lines stay; those kept still have their indentation.
    std::erase_if(lines, [](auto line) { return trim(line).empty(); });
    return lines;
}

std::string last_lines(std::string_view text, std::size_t count) {
    auto lines = non_blank_lines(text);
    // The minimum keeps the iterator in range when fewer lines exist than were asked for. Of five
    // lines with a count of 2, the first three go.
    lines.erase(lines.begin(), lines.end() - std::min(count, lines.size()));
    return join(lines, "\n");
}

std::string collapse_spaces(std::string_view text) {
    return join(split_words(text), " ");
}

// Searches on after each match and never inside the inserted text: "aa" to "b" turns "aaa" into
// "ba". `from` must not be empty, because its length is what moves the search past a match.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string replaced;
    for (std::size_t at; (at = text.find(from)) != std::string_view::npos;
         text.remove_prefix(at + from.size()))
        replaced.append(text.substr(0, at)).append(to);
    return replaced.append(text);
}

std::string lower(std::string_view text) {
    return map_case(text, g_utf8_strdown);
}

std::string upper(std::string_view text) {
    return map_case(text, g_utf8_strup);
}

std::string ascii_lower(std::string_view text) {
    return map_ascii(text, g_ascii_tolower);
}

std::string ascii_upper(std::string_view text) {
    return map_ascii(text, g_ascii_toupper);
}

std::string in_quotes(std::string_view text) {
    std::string quoted = "\"";
    while (!text.empty()) {
        auto character = first_character(text);
        auto code = character.code;
        if (auto escape = short_escape(code); !escape.empty())
            quoted += escape;
        else if (code != ' ' && (is_white_space(code) || !g_unichar_isprint(code) || g_unichar_ismark(code)))
            quoted += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(code));
        else
            quoted += is_broken(character) ? replacement : text.substr(0, character.size);
        text.remove_prefix(character.size);
    }
    return quoted + '"';
}

std::optional<std::int64_t> parse_integer(std::string_view text) {
    // from_chars() accepts a minus but no plus, so one plus is removed here. "+-5" keeps its plus
    // and is therefore refused rather than read as -5.
    if (text.starts_with('+') && !text.starts_with("+-"))
        text.remove_prefix(1);
    std::int64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be used up, so "12a" gives none, as do an empty text and a number beyond
    // 64 bits.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

} // namespace vesk_core
