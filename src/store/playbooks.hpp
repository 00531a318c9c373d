// Playbooks: Markdown files in which the user tells agents how to work on one kind of topic.
#pragma once

#include "model/paths.hpp"

namespace vesk_core {

struct Playbook {
    std::string name;
    std::vector<std::string> kinds; // of the topics it serves
    std::string description;
    std::string body;
    fs::path path;
};

namespace playbooks {

// Reads the front matter (name, kinds, description) between two "---" lines, if there is one.
Playbook parse(const fs::path& path, std::string_view text);

// In the order of their file names, read afresh. A missing folder is created with the built-in playbook.
Result<std::vector<Playbook>> load(const Paths& paths);

Result<std::optional<Playbook>> for_kind(const Paths& paths, std::string_view kind);

} // namespace playbooks
} // namespace vesk_core
