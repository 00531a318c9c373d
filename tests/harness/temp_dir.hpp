// A fresh folder that is removed with all it holds.
#pragma once

#include "support/files.hpp"

namespace vesk_core {

class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& name) const { return path_ / name; }

    // Puts a file there, with its folders, and gives its path.
    fs::path write(const fs::path& name, std::string_view bytes) const;

private:
    fs::path path_;
};

} // namespace vesk_core
