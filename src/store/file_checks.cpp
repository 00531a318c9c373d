#include "store/file_checks.hpp"

#include "model/wording.hpp"

#include <glib.h>
#include <sys/stat.h>

namespace vesk_core::files {
namespace {

// Rounded up, so that a size beyond the limit never reads as the limit itself.
std::string size_beyond(std::uint64_t size) {
    constexpr std::uint64_t megabyte = 1 << 20;
    auto tenths = size / megabyte * 10 + (size % megabyte * 10 + megabyte - 1) / megabyte;
    return fmt::format("{}.{} MB", tenths / 10, tenths % 10);
}

// Line and paragraph separators break a line as a line feed does.
bool breaks_line(char32_t code) {
    auto type = g_unichar_type(code);
    return (code != 0 && g_unichar_iscntrl(code)) || type == G_UNICODE_LINE_SEPARATOR ||
           type == G_UNICODE_PARAGRAPH_SEPARATOR;
}

// What the system says of a name longer than a folder can hold.
Failure too_long(std::string_view name) {
    return fail("{}: {}", name, std::generic_category().message(ENAMETOOLONG));
}

} // namespace

std::string printable_name(std::string_view name) {
    std::string cleaned;
    while (!name.empty()) {
        auto [code, size] = first_character(name);
        if (breaks_line(code))
            cleaned += ' ';
        else if (!is_bidirectional_control(code))
            cleaned.append(name.substr(0, size));
        name.remove_prefix(size);
    }
    return cleaned;
}

std::string stored_name(std::string_view given) {
    return std::string(trim(printable_name(given)));
}

std::string stored_name_of(const fs::path& file) {
    return stored_name(lossy_utf8(file.filename().native()));
}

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
    auto name = stored_name_of(path);
    if (!is_plain_name(name))
        return fail("{} has no file name", path.native());
    // Told before the copy: bytes that are not UTF-8 grow as they are replaced, and a name of 255 bytes can
    // so become one that no folder holds.
    if (!fits_a_folder(name))
        return too_long(path.native());
    return CheckedFile{name, size};
}

Result<> check_size(std::string_view name, std::uint64_t size) {
    if (size > max_size)
        return fail("{} is {}; files up to {} can be attached", name, size_beyond(size), size_text(max_size));
    return {};
}

Result<> check_bytes(std::string_view name, std::string_view bytes, std::string_view placeholder) {
    if (!is_plain_name(name))
        return unusable_name(name);
    if (!fits_a_folder(name))
        return too_long(name);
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
