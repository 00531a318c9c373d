#include "store/file_checks.hpp"

#include "model/wording.hpp"

#include <sys/stat.h>

namespace vesk_core::files {

Result<CheckedFile> check_file(const fs::path& path) {
    if (path.native().find('\0') != std::string::npos)
        return unusable_name(path.native());
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return fail("{}: {}", path.native(), system_failure().value());
    if (!S_ISREG(status.st_mode))
        return fail("{} isn't a file", path.native());
    auto size = static_cast<std::uint64_t>(status.st_size);
    TRY(check_size(path.native(), size));
    auto name = non_blank(lossy_utf8(path.filename().native()));
    if (!name || name == "." || name == "..")
        return fail("{} has no file name", path.native());
    return CheckedFile{*name, size};
}

Result<> check_size(std::string_view name, std::uint64_t size) {
    if (size > max_size)
        return fail("{} is {}; files up to {} can be attached", name, size_text(size), size_text(max_size));
    return {};
}

Result<> check_bytes(std::string_view name, std::string_view bytes, std::string_view placeholder) {
    constexpr std::string_view forbidden("/\\\0", 3);
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(forbidden) != std::string_view::npos)
        return unusable_name(name);
    if (bytes.empty())
        return fail("{} is empty; nothing was saved", name);
    TRY(check_size(name, bytes.size()));
    if (bytes == placeholder)
        return fail(
            "This is a \"No Image Available\" placeholder, not a document; nothing was saved. Check the "
            "document link and page number. If the actual record is unavailable, keep its source link and "
            "record an open question instead of attaching the placeholder.");
    return {};
}

Failure unusable_name(std::string_view name) {
    return fail("{} isn't a usable file name", in_quotes(name));
}

} // namespace vesk_core::files
