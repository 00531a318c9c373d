// UTF-8 text. White space, case and lengths follow Unicode unless a name says ASCII, and bytes that are not
// UTF-8 are never an error here: each counts as one replacement character.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk_core {

using OptionalText = std::optional<std::string>;

struct Character {
    char32_t code;
    std::size_t size; // in bytes
};

// The first character of a text that is not empty.
Character first_character(std::string_view text);
std::size_t count_characters(std::string_view text);
std::string_view first_characters(std::string_view text, std::size_t count);
std::string_view last_characters(std::string_view text, std::size_t count);

bool is_utf8(std::string_view bytes);
// The bytes as UTF-8, with U+FFFD for whatever is not.
std::string lossy_utf8(std::string_view bytes);

bool is_white_space(char32_t code);
bool is_alphabetic(char32_t code);
// Unicode's Bidi_Control: the marks, embeddings, overrides and isolates, which steer the direction of what
// follows them and so can make a text read as something else.
bool is_bidirectional_control(char32_t code);
// Visible ASCII, spaces and tabs: what a header may hold.
bool is_plain_ascii(std::string_view text);
bool contains(std::string_view text, std::string_view part);

std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);
// Without any of the given ASCII characters at either end.
std::string_view trim_any(std::string_view text, std::string_view characters);
// The trimmed text, or none when nothing is left.
OptionalText non_blank(const OptionalText& text);

// The pieces between separators, empty ones included.
std::vector<std::string_view> split(std::string_view text, char separator);
// The pieces between runs of white space.
std::vector<std::string_view> split_words(std::string_view text);
// Lines end at "\n" or "\r\n"; nothing follows the last line's end.
std::vector<std::string_view> split_lines(std::string_view text);
std::vector<std::string_view> non_blank_lines(std::string_view text);
// The last `count` non-blank lines, joined by line feeds.
std::string last_lines(std::string_view text, std::size_t count);
// The words of the text with one space between them.
std::string collapse_spaces(std::string_view text);

template <class Texts>
std::string join(const Texts& texts, std::string_view separator) {
    std::string joined;
    std::string_view before;
    for (const auto& text : texts) {
        joined.append(before).append(text);
        before = separator;
    }
    return joined;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

std::string lower(std::string_view text);
std::string upper(std::string_view text);
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);

// In double quotes, with backslash escapes for quotes, backslashes and whatever does not print.
std::string in_quotes(std::string_view text);

// An optional sign, decimal digits and nothing else.
std::optional<std::int64_t> parse_integer(std::string_view text);

} // namespace vesk_core
