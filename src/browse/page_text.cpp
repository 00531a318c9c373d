// A snapshot as the text that an agent reads.
#include "browse/protocol.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace vesk_core::browse {
namespace {

// These limits count characters, not bytes. The notes that tell of a cut come on top of them.
constexpr std::size_t most_characters = 20'000;
constexpr std::size_t most_elements = 300;
constexpr std::size_t longest_title = 300;
constexpr std::size_t longest_url = 2'000;
constexpr std::size_t longest_link = 500;
constexpr std::size_t longest_options = 1'000;
// Page text, 300 full element lines and the rest fit several times over; a page can't make it more.
constexpr std::size_t longest_reply = 60'000;

// Line feeds and tabs stay because they carry the layout of the page's text. The other control
// characters go, a carriage return among them, and so do direction marks, which could make a line
// read in another order than it is stored.
bool is_left_out(char32_t code) {
    if (code == '\n' || code == '\t')
        return false;
    return code < 0x20 || (code >= 0x7f && code < 0xa0) || is_bidirectional_control(code);
}

// What a page wrote, without control characters and direction marks.
std::string plain(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    while (!text.empty()) {
        auto character = first_character(text);
        if (!is_left_out(character.code))
            kept += text.substr(0, character.size);
        text.remove_prefix(character.size);
    }
    return kept;
}

// The text whole, or its first characters and what says that the rest was cut.
std::string bounded(std::string_view text, std::size_t most, std::string_view what) {
    auto shown = first_characters(text, most);
    // The shown part is the beginning of the text, so equal sizes mean that nothing was cut.
    if (shown.size() == text.size())
        return std::string(text);
    return fmt::format("{}[… {} cut off after {} characters]", shown, what, most);
}

std::string options_part(const std::vector<std::string>& options) {
    std::string listed;
    std::size_t count = 0;
    for (const auto& option : options) {
        auto shown = plain(option);
        // The first option is listed whatever its length, so the list is never just a count. With
        // options of 600, 300 and 200 characters, the first two and their separator take 903; the
        // third would pass 1,000, so the list ends with "… 1 more".
        if (count > 0 && count_characters(listed) + count_characters(shown) > longest_options)
            break;
        listed += (count++ > 0 ? " | " : "") + shown;
    }
    if (count < options.size())
        listed += fmt::format(" | … {} more", options.size() - count);
    return fmt::format(" (options: {})", listed);
}

// for_agent passes the text trimmed, so a page of nothing but blanks gets the advice too.
std::string body_text(std::string_view text) {
    if (text.empty())
        return "(No readable text. It may be a PDF, an image, or still loading: take another snapshot, or "
               "fetch the URL yourself.)";
    auto shown = first_characters(text, most_characters);
    if (shown.size() == text.size())
        return std::string(text);
    return fmt::format("{}\n[… cut off after {} characters]", shown, most_characters);
}

// Puts an element on one line in a fixed order, for example [4] checkbox "Garage" (unchecked). The
// number in front is what the agent gives back to click or fill it.
std::string element_line(const Element& element) {
    auto line = fmt::format("[{}] {}", element.ref, plain(element.kind));
    if (!element.label.empty())
        line += ' ' + in_quotes(plain(element.label));
    // Shown even when it is empty, unlike the label: an empty value tells the agent that the field
    // is still blank.
    if (element.value)
        line += " = " + in_quotes(plain(*element.value));
    // Three states: an element that can't be checked has no value here and gets no remark.
    if (element.checked)
        line += *element.checked ? " (checked)" : " (unchecked)";
    if (!element.options.empty())
        line += options_part(element.options);
    // Only web addresses help the agent; a script or mail link is left out.
    if (element.href && element.href->starts_with("http"))
        line += " → " + bounded(*element.href, longest_link, "link");
    if (element.disabled)
        line += " (disabled)";
    return line + '\n';
}

// How the agent reads each kind, with the message in quotes, and how the window answered it.
struct DialogWording {
    std::string_view kind;
    std::string_view line;
};

// Each line is a format string for dialog_line: it may hold one {} for the message or none, and a
// literal brace would have to be doubled. The size has to follow the number of entries, since a
// larger one would leave entries at the end with an empty kind and an empty line.
constexpr std::array<DialogWording, 12> dialog_wordings{{
    {"alert", "alert {} (closed)"},
    {"confirm", "confirm {} (answered Cancel)"},
    {"prompt", "prompt {} (answered Cancel)"},
    {"leave_page", "leave-page question {} (answered Leave)"},
    {"download",
     "download of {} (refused: this window saves no files; save_file stores it in the home's files)"},
    {"sign_in", "sign-in {} (not shown: the page asks for a user name and password; call browser_ask_user to "
                "have the buyer sign in)"},
    {"certificate", "certificate request from {} (refused: the site asks for a TLS client certificate, which "
                    "this browser doesn't offer; if the buyer has one, they can open the site in their own "
                    "browser)"},
    {"print", "print dialog (not shown: this window doesn't print)"},
    {"file", "file chooser (not shown: a page here can't be given a file)"},
    {"clipboard", "the page tried to write to the clipboard (refused)"},
    {"storage",
     "what {} stored was removed, but its cookies: a site may keep 50 MB and all sites 300 MB. Its "
     "pages may have lost what they saved; open them again if they don't work"},
    {"all_storage",
     "what every site stored was removed, but their cookies: a site may keep 50 MB and all sites 300 MB. "
     "Their pages may have lost what they saved; open them again if they don't work"},
}};

std::string dialog_line(const Dialog& dialog) {
    auto wording = std::ranges::find(dialog_wordings, dialog.kind, &DialogWording::kind);
    // A kind that the table doesn't know is still reported, in the page's own words.
    if (wording == dialog_wordings.end())
        return fmt::format("{} {}\n", plain(dialog.kind), in_quotes(plain(dialog.message)));
    // The message is an argument and not part of the format, so braces that a page puts in it are
    // shown as they are.
    return fmt::format(fmt::runtime(wording->line), in_quotes(plain(dialog.message))) + '\n';
}

std::string dialogs_section(std::span<const Dialog> dialogs) {
    if (dialogs.empty())
        return "";
    std::string section = "\n## Dialogs the page put up, answered at once\n\n";
    for (const auto& dialog : dialogs)
        section += dialog_line(dialog);
    return section;
}

// Within the room that the rest of the reply leaves.
std::string elements_section(std::span<const Element> elements, std::size_t room) {
    if (elements.empty())
        return "";
    std::string section = "\n## Elements (use the number with browser_click or browser_fill)\n\n";
    std::size_t listed = 0;
    // The heading uses up room as well.
    auto length = count_characters(section);
    // first() must not be asked for more than there are, hence the smaller of the two. Of 350
    // short elements 300 are listed, and the note below counts the other 50.
    for (const auto& element : elements.first(std::min(elements.size(), most_elements))) {
        auto line = element_line(element);
        length += count_characters(line);
        // The first line that doesn't fit ends the list, even if a shorter one would follow. What
        // is listed is thus always an unbroken beginning, and one number tells how many are left.
        if (length > room)
            break;
        section += line;
        ++listed;
    }
    if (listed < elements.size())
        section += fmt::format("[… {} more not listed]\n", elements.size() - listed);
    return section;
}

} // namespace

// The address, notices, dialogs and text are put together first, and the elements get the room
// that these leave, so a long list of elements can't push out the text. What a page wrote is
// cleaned before it is cut, so that characters left out don't count towards a limit.
std::string Snapshot::for_agent() const {
    auto shown_title = bounded(collapse_spaces(plain(title)), longest_title, "title");
    auto head = fmt::format("URL: {}\nTitle: {}\n", bounded(url, longest_url, "URL"), shown_title);
    if (notice)
        head += fmt::format("\n{}\n", bounded(plain(*notice), longest_url, "notice"));
    if (blocked)
        head += fmt::format("\nThis page may be showing {}. If it won't let you through, call "
                            "browser_ask_user to have the buyer get past it.\n",
                            plain(*blocked));
    auto before_elements =
        fmt::format("{}{}\n## Text\n\n{}\n", head, dialogs_section(dialogs), body_text(trim(plain(text))));
    auto used = count_characters(before_elements);
    // Both counts are unsigned, so without the test a head longer than the limit would wrap round
    // to an enormous room. With 24,000 characters used, 36,000 are left; with no room, the section
    // is its heading and the count of what was left out.
    return before_elements + elements_section(elements, used < longest_reply ? longest_reply - used : 0);
}

} // namespace vesk_core::browse
