#include "documents/file_list.hpp"

#include "documents/blocks.hpp"
#include "model/wording.hpp"

namespace vesk_core::files {

std::string for_agent(const Paths& paths, const std::vector<Attachment>& files) {
    std::string list = files.empty() ? "" : "## Attached files\n\n";
    for (const auto& file : files)
        list += fmt::format("- {} ({}): {}\n", exports::plain_text(file.name), size_text(file.size),
                            exports::code_span(paths.attachment(file).native()));
    return list;
}

} // namespace vesk_core::files
