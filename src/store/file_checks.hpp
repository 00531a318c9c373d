// What a file must be like before it is attached or pasted.
#pragma once

#include "support/files.hpp"

namespace vesk_core::files {

inline constexpr std::uint64_t max_size = 200 << 20;

struct CheckedFile {
    std::string name;
    std::uint64_t size;
};

// A new file's name as it is stored and shown. A line feed would split the Markdown that agents read, and a
// bidirectional control makes "deed\u202efdp.exe" show as "deedexe.pdf": control characters and line and
// paragraph separators become spaces, and bidirectional controls are left out. A NUL stays, for the checks to
// refuse.
std::string printable_name(std::string_view name);
// The one rule for the names of new files, from the window, the tool server and the research browser alike:
// printable and trimmed. The checks then refuse only a name that is not plain (`is_plain_name`), since every
// other one has a folder of its own, or one that is too long for a folder.
std::string stored_name(std::string_view given);
// The name under which a file from disk is stored.
std::string stored_name_of(const fs::path& file);

// A regular file with a name, within the limit; nothing of it is read. The name is cleaned.
Result<CheckedFile> check_file(const fs::path& path);

Result<> check_size(std::string_view name, std::uint64_t size);

// Bytes that an agent hands over under a name. `placeholder` is the picture that record sites deliver in
// place of a document they do not have.
Result<> check_bytes(std::string_view name, std::string_view bytes, std::string_view placeholder);

Failure unusable_name(std::string_view name);

} // namespace vesk_core::files
