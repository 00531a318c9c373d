/*
 * Reads the Markdown files of the playbooks folder and picks the one for a kind of topic. Each
 * search loads the folder again, so edits count at once and nothing is kept between calls. Loading
 * creates a missing folder, then parses one file after another into a name, kinds, a description
 * and a body. Where several playbooks serve the same kind, the first in the folder's order wins.
 */
#include "store/playbooks.hpp"

#include "embedded/resources.hpp"
#include "support/record.hpp"
#include "support/text.hpp"

namespace vesk_core::playbooks {
namespace {

// Kinds are stored in lower case because for_kind looks them up that way. Empty parts are dropped:
// "Roof", , HOA gives roof and hoa.
std::vector<std::string> parse_kinds(std::string_view list) {
    std::vector<std::string> kinds;
    for (auto part : split(list, ','))
        if (auto kind = trim_any(trim(part), "\""); !kind.empty())
            kinds.push_back(ascii_lower(kind));
    return kinds;
}

// A line is split at its first colon, so a value may hold more of them. Lines without a colon and
// unknown keys are skipped, and an empty name leaves the one taken from the file.
void read_front_matter(std::string_view text, Playbook& playbook) {
    for (auto line : split_lines(text)) {
        auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        auto key = trim(line.substr(0, colon));
        auto value = trim_any(trim(line.substr(colon + 1)), "[]");
        if (key == "name" && !value.empty())
            playbook.name = value;
        else if (key == "kinds")
            playbook.kinds = parse_kinds(value);
        else if (key == "description")
            playbook.description = value;
    }
}

// Only with the folder: whoever deletes the file and keeps the folder does not want it back.
Result<> create_with_built_in(const fs::path& folder) {
    TRY(create_folder(folder).context(folder.native()));
    auto file = folder / "design.md";
    return write_file(file, embedded::resources::playbooks_design_md()).context(file.native());
}

} // namespace

Playbook parse(const fs::path& path, std::string_view text) {
    constexpr std::string_view byte_order_mark = "\uFEFF", opening = "---", closing = "\n---";
    Playbook playbook{
        .name = lossy_utf8(path.stem().native()), .body = std::string(trim(text)), .path = path};

    while (text.starts_with(byte_order_mark))
        text.remove_prefix(byte_order_mark.size());
    // The closing dashes need a line break before them, so the opening ones can't be taken for
    // them. In "---\nname: Roof\n---\nText" the end is at 14, the front matter is the 11
    // characters from 3, and the body is "Text". If the block is never closed, the whole text
    // stays the body.
    if (auto end = text.find(closing); text.starts_with(opening) && end != std::string_view::npos) {
        read_front_matter(text.substr(opening.size(), end - opening.size()), playbook);
        playbook.body = trim(text.substr(end + closing.size()));
    }
    return playbook;
}

Result<std::vector<Playbook>> load(const Paths& paths) {
    auto folder = paths.playbooks_dir();
    if (!path_exists(folder))
        TRY(create_with_built_in(folder));

    auto entries = TRY(list_folder(folder).context(folder.native()));
    std::vector<Playbook> playbooks;
    for (const auto& path : entries) {
        if (ascii_lower(path.extension().native()) != ".md")
            continue;
        // One file that can't be read fails the whole load.
        auto text = TRY(read_text_file(path).context(path.native()));
        playbooks.push_back(parse(path, text));
    }
    return playbooks;
}

// Finding no playbook is a success with an empty optional; a failure means that loading went
// wrong.
Result<std::optional<Playbook>> for_kind(const Paths& paths, std::string_view kind) {
    auto playbooks = TRY(load(paths));
    for (auto& playbook : playbooks)
        if (is_one_of(ascii_lower(kind), playbook.kinds))
            return std::optional(std::move(playbook));
    return std::optional<Playbook>();
}

} // namespace vesk_core::playbooks
