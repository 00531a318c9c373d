/*
 * Turns the names that a caller, a header or an address suggests into one that can serve as a
 * single path component. disposition_name and percent_decode extract a candidate, clean_name makes
 * it fit, and with_extension completes it. with_extension doesn't clean or shorten, so it belongs
 * after clean_name.
 */
#include "browse/file_names.hpp"

#include <fmt/format.h>
#include <glib.h>

namespace vesk_core::browse {
namespace {

constexpr std::size_t longest_name = 120;
// A cut stem, the dot and the longest extension come to 116, which stays within longest_name.
constexpr std::size_t longest_stem = 110;
constexpr std::size_t longest_extension = 5;

constexpr std::pair<std::string_view, std::string_view> extensions[] = {
    {"application/pdf", "pdf"},
    {"image/png", "png"},
    {"image/jpeg", "jpg"},
    {"image/tiff", "tif"},
    {"text/plain", "txt"},
    {"text/csv", "csv"},
    {"application/zip", "zip"},
    {"application/msword", "doc"},
    {"application/vnd.ms-excel", "xls"},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
};

// With its dot; empty when the name has none.
std::string_view extension_of(std::string_view name) {
    auto dot = name.rfind('.');
    // A dot in front makes a hidden file, not an extension. A last part of more than five bytes,
    // as in "plan.backup", doesn't count as one either.
    if (dot == std::string_view::npos || dot == 0)
        return "";
    auto length = name.size() - dot - 1;
    return length >= 1 && length <= longest_extension ? name.substr(dot) : "";
}

// Goes by whole characters, so that one of several bytes is kept or replaced as a unit.
std::string without_unsafe_characters(std::string_view name) {
    std::string safe;
    while (!name.empty()) {
        auto [code, size] = first_character(name);
        safe += code == '/' || code == '\\' || g_unichar_iscntrl(code) ? "-" : name.substr(0, size);
        name.remove_prefix(size);
    }
    return safe;
}

} // namespace

std::string clean_name(std::string_view name) {
    auto safe = without_unsafe_characters(name);
    // Blanks go first because they would shield the dots at the ends. "../plan.pdf" arrives here
    // as "..-plan.pdf" and leaves as "-plan.pdf"; ".." leaves as nothing.
    auto cleaned = trim(trim_any(trim(safe), "."));
    auto extension = extension_of(cleaned);
    if (count_characters(cleaned) <= longest_name || extension.empty())
        return std::string(first_characters(cleaned, longest_name));
    // A name of 130 characters ending in ".pdf" keeps its first 110 and the extension, 114 in all.
    return fmt::format("{}{}", trim(first_characters(cleaned, longest_stem)), extension);
}

OptionalText disposition_name(std::string_view disposition) {
    constexpr std::string_view plain = "filename=";
    constexpr std::string_view after_charset = "''";
    OptionalText name;
    for (auto part : split(disposition, ';')) {
        part = trim(part);
        // This form wins wherever it stands, so it returns at once, while a plain filename= is
        // only remembered until the loop ends. The charset before the two quotes isn't looked at:
        // filename*=UTF-8''plan%20b.pdf gives "plan b.pdf".
        if (part.starts_with("filename*=")) {
            auto separator = part.find(after_charset);
            if (separator == std::string_view::npos)
                return std::nullopt;
            auto encoded = part.substr(separator + after_charset.size());
            return percent_decode(encoded.substr(0, encoded.find(after_charset)));
        }
        if (part.starts_with(plain))
            name = trim_any(part.substr(plain.size()), "\"");
    }
    return name;
}

std::string percent_decode(std::string_view text) {
    std::string bytes;
    while (!text.empty()) {
        // The length is tested first, which keeps the look at the next two characters in range;
        // "100%" passes through unchanged.
        bool is_escape =
            text.size() >= 3 && text[0] == '%' && g_ascii_isxdigit(text[1]) && g_ascii_isxdigit(text[2]);
        bytes += is_escape
                     ? static_cast<char>(g_ascii_xdigit_value(text[1]) * 16 + g_ascii_xdigit_value(text[2]))
                     : text[0];
        text.remove_prefix(is_escape ? 3 : 1);
    }
    // Checked only at the end, because a character may take several escapes: %C3 and %A9 are "é"
    // only together.
    return lossy_utf8(bytes);
}

std::string with_extension(std::string_view name, std::string_view content_type) {
    auto media_type = trim(content_type.substr(0, content_type.find(';')));
    for (auto [type, extension] : extensions)
        if (type == media_type && extension_of(name).empty())
            return fmt::format("{}.{}", name, extension);
    return std::string(name);
}

} // namespace vesk_core::browse
