/*
 * Turns a list of system font faces into a stylesheet that declares them as one page font family.
 * A file is numbered by its place in the sheet's list, faces that share a file and slant are
 * merged into one rule, and the rules are printed in the order they were first met. The outcome is
 * all or nothing: one face that can't be a page font, no upright face, or too many bytes gives an
 * empty sheet.
 */
#include "shell/system_faces.hpp"

#include "support/record.hpp"
#include "support/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

namespace vesk_core::shell {
namespace {

// What WebKit reads as a page's font.
bool is_font_file(const std::string& file) {
    // The path's extension keeps its dot, hence the dots in the list. "Sans.TTF" passes; a name
    // without an extension gives an empty string and fails.
    return is_one_of(ascii_lower(std::filesystem::path(file).extension().string()),
                     word_list(".ttf", ".otf", ".ttc", ".otc"));
}

// The faces of one file and slant: the named instances of a variable font become one range of weights.
struct Rule {
    std::size_t file = 0;
    bool italic = false;
    int lightest = 0;
    int heaviest = 0;
};

std::string rule_css(const Rule& rule) {
    // Equal ends print as a single weight, "400"; a range prints both, "400 700".
    auto weights = rule.lightest == rule.heaviest ? std::to_string(rule.lightest)
                                                  : fmt::format("{} {}", rule.lightest, rule.heaviest);
    return fmt::format("@font-face {{ font-family: \"{}\"; src: url(\"faces/{}\"); font-weight: {}; "
                       "font-style: {}; font-display: swap; }}\n",
                       page_family, rule.file, weights, rule.italic ? "italic" : "normal");
}

} // namespace

FaceSheet face_sheet(const std::vector<SystemFace>& faces) {
    FaceSheet sheet;
    std::vector<Rule> rules;
    std::uintmax_t bytes = 0;
    for (const auto& face : faces) {
        // An index of 0x20000 passes, being a named instance of the file's first face; 0x10001
        // does not.
        if ((face.index & 0xffff) != 0 || !is_font_file(face.file))
            return {};
        auto known = std::ranges::find(sheet.files, face.file);
        auto file = static_cast<std::size_t>(known - sheet.files.begin());
        if (known == sheet.files.end()) {
            sheet.files.push_back(face.file);
            // Counted once per file, however many weights and slants it serves.
            bytes += face.size;
        }
        auto same = std::ranges::find_if(
            rules, [&](const Rule& rule) { return rule.file == file && rule.italic == face.italic; });
        if (same == rules.end()) {
            rules.push_back({file, face.italic, face.weight, face.weight});
        } else {
            // Weights 400, 700 and 600 of one file and slant end as the range 400 to 700.
            same->lightest = std::min(same->lightest, face.weight);
            same->heaviest = std::max(same->heaviest, face.weight);
        }
    }
    // An empty list of faces ends here too, as it leaves no upright rule.
    bool has_upright = std::ranges::any_of(rules, [](const Rule& rule) { return !rule.italic; });
    if (!has_upright || bytes > most_face_bytes)
        return {};

    for (const auto& rule : rules) {
        sheet.css += rule_css(rule);
        if (!rule.italic && std::ranges::find(sheet.upright, rule.file) == sheet.upright.end())
            sheet.upright.push_back(rule.file);
    }
    sheet.css += fmt::format(":root {{ --sans: \"{}\", sans-serif; }}\n", page_family);
    return sheet;
}

} // namespace vesk_core::shell
