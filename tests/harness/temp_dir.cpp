/*
 * Makes a uniquely named temporary folder, puts files in it and removes it at the end.
 */
#include "harness/temp_dir.hpp"

#include "support/glib.hpp"

#include <fstream>

namespace vesk_core {

TempDir::TempDir() : path_(fs::canonical(take_string(g_dir_make_tmp("vesk-test-XXXXXX", nullptr)))) {}

TempDir::~TempDir() {
    ignore(remove_path(path_));
}

// An absolute name is used as it stands, since `/` then drops the folder.
fs::path TempDir::write(const fs::path& name, std::string_view bytes) const {
    auto file = path_ / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

} // namespace vesk_core
