/*
 * Prepares a large file under a temporary name and gives it its real name once it is whole. The
 * constructor and the destructor both clear that name and the files SQLite keeps beside it, so
 * create() starts from nothing and an abandoned attempt leaves nothing. After move_to() the
 * temporary name is free, and the destructor's clearing doesn't touch the target.
 */
#include "transfer/partial_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace vesk_core::transfer {
namespace {

constexpr const char* suffixes[] = {"", "-wal", "-shm", "-journal"};

} // namespace

PartialFile::PartialFile(fs::path path) : path_(std::move(path)) {
    remove();
}

PartialFile::~PartialFile() {
    // A moved-from object has an empty path; without this check it would delete "-wal" and the
    // like in the working directory.
    if (!path_.empty())
        remove();
}

PartialFile PartialFile::beside(const fs::path& target) {
    auto path = fs::path(target).replace_extension("partial");
    // data.db gives data.partial; a target already called data.partial gives data.partial.partial,
    // so that it isn't cleared as its own temporary file.
    return PartialFile(path == target ? path += ".partial" : path);
}

bool PartialFile::would_delete(const fs::path& path, const fs::path& file) {
    return std::ranges::any_of(suffixes, [&](const char* suffix) {
        std::error_code missing;
        // Compares the files, not their spelling, so another path to the same file counts. A
        // missing file is no match.
        return fs::equivalent(path.native() + suffix, file, missing);
    });
}

void PartialFile::clear_left(const fs::path& folder, std::string_view prefix) {
    for (const auto& path : list_folder(folder).value_or(std::vector<fs::path>())) {
        auto name = path.filename().native();
        if (name.starts_with(prefix) && std::ranges::any_of(suffixes, [&](const char* suffix) {
                return name.ends_with(fmt::format(".partial{}", suffix));
            }))
            unlink(path.c_str());
    }
}

Result<Descriptor> PartialFile::create() const {
    return open_file(path_, O_WRONLY | O_CREAT | O_EXCL);
}

Result<> PartialFile::copy_from(const fs::path& source, const std::stop_token& stop,
                                const fs::path& written) const {
    auto reading = fmt::format("could not read {}", source.native());
    const auto& shown = written.empty() ? path_ : written;
    auto from = TRY(open_to_read(source).context(reading));
    auto to = TRY(writing(shown, create()));
    std::vector<char> buffer(piece_size);
    while (auto count = TRY(from.read(buffer, stop).context(reading)))
        TRY(writing(shown, to.write({buffer.data(), count})));
    return {};
}

Result<> PartialFile::move_to(const fs::path& target) const {
    TRY(sync_path(path_));
    TRY(rename_path(path_, target));
    return sync_path(folder_of(target));
}

void PartialFile::remove() const {
    for (const char* suffix : suffixes)
        unlink((path_.native() + suffix).c_str());
}

} // namespace vesk_core::transfer
