// A snapshot as the text that an agent reads.
#include "browse/protocol.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace vesk_core::browse {
namespace {

constexpr std::size_t most_characters = 20'000;
constexpr std::size_t most_elements = 300;

std::string body_text(std::string_view text) {
    if (text.empty())
        return "(No readable text. It may be a PDF, an image, or still loading: take another snapshot, or "
               "fetch the URL yourself.)";
    auto shown = first_characters(text, most_characters);
    if (shown.size() == text.size())
        return std::string(text);
    return fmt::format("{}\n[… cut off after {} characters]", shown, most_characters);
}

std::string element_line(const Element& element) {
    auto line = fmt::format("[{}] {}", element.ref, element.kind);
    if (!element.label.empty())
        line += ' ' + in_quotes(element.label);
    if (element.value)
        line += " = " + in_quotes(*element.value);
    if (element.checked)
        line += *element.checked ? " (checked)" : " (unchecked)";
    if (!element.options.empty())
        line += fmt::format(" (options: {})", join(element.options, " | "));
    if (element.href && element.href->starts_with("http"))
        line += " → " + *element.href;
    if (element.disabled)
        line += " (disabled)";
    return line + '\n';
}

// How the agent reads each kind, with the message in quotes, and how the window answered it.
struct DialogWording {
    std::string_view kind;
    std::string_view line;
};

constexpr std::array<DialogWording, 9> dialog_wordings{{
    {"alert", "alert {} (closed)"},
    {"confirm", "confirm {} (answered Cancel)"},
    {"prompt", "prompt {} (answered Cancel)"},
    {"leave_page", "leave-page question {} (answered Leave)"},
    {"download",
     "download of {} (refused: this window saves no files; save_file stores it in the home's files)"},
    {"sign_in", "sign-in {} (not shown: the page asks for a user name and password; call browser_ask_user to "
                "have the buyer sign in)"},
    {"print", "print dialog (not shown: this window doesn't print)"},
    {"file", "file chooser (not shown: a page here can't be given a file)"},
    {"storage",
     "what {} stored was removed, but its cookies: a site may keep 50 MB and all sites 300 MB. Its "
     "pages may have lost what they saved; open them again if they don't work"},
}};

std::string dialog_line(const Dialog& dialog) {
    auto wording = std::ranges::find(dialog_wordings, dialog.kind, &DialogWording::kind);
    if (wording == dialog_wordings.end())
        return fmt::format("{} {}\n", dialog.kind, in_quotes(dialog.message));
    return fmt::format(fmt::runtime(wording->line), in_quotes(dialog.message)) + '\n';
}

std::string dialogs_section(std::span<const Dialog> dialogs) {
    if (dialogs.empty())
        return "";
    std::string section = "\n## Dialogs the page put up, answered at once\n\n";
    for (const auto& dialog : dialogs)
        section += dialog_line(dialog);
    return section;
}

std::string elements_section(std::span<const Element> elements) {
    if (elements.empty())
        return "";
    std::string section = "\n## Elements (use the number with browser_click or browser_fill)\n\n";
    for (const auto& element : elements.first(std::min(elements.size(), most_elements)))
        section += element_line(element);
    if (elements.size() > most_elements)
        section += fmt::format("[… {} more not listed]\n", elements.size() - most_elements);
    return section;
}

} // namespace

std::string Snapshot::for_agent() const {
    auto head = fmt::format("URL: {}\nTitle: {}\n", url, trim(title));
    if (blocked)
        head += fmt::format("\nThis page may be showing {}. If it won't let you through, call "
                            "browser_ask_user to have the buyer get past it.\n",
                            *blocked);
    return fmt::format("{}{}\n## Text\n\n{}\n{}", head, dialogs_section(dialogs), body_text(trim(text)),
                       elements_section(elements));
}

} // namespace vesk_core::browse
