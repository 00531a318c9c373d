// The desktop's own dialogs, over the main window. Each call waits for the user; a stop closes the dialog.
#pragma once

#include "support/files.hpp"

#include <stop_token>

namespace vesk_core::shell {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions; // without the dot
};

struct FileDialog {
    std::string title;
    std::optional<FileFilter> filter;
    std::optional<fs::path> folder; // where it starts
    std::string file_name;          // what a save dialog suggests
};

// The dialogs offer local files only. A cancelled one gives none.
Result<std::vector<fs::path>> pick_files(const FileDialog& dialog, const std::stop_token& stop);
Result<std::optional<fs::path>> pick_file(const FileDialog& dialog, const std::stop_token& stop);
Result<std::optional<fs::path>> pick_folder(const FileDialog& dialog, const std::stop_token& stop);
// Asks before it names a file that exists.
Result<std::optional<fs::path>> pick_save_file(const FileDialog& dialog, const std::stop_token& stop);

struct Confirmation {
    std::string title;
    std::string message;
    std::string accept; // the buttons' texts
    std::string cancel;
};

// Whether the user chose `accept`.
Result<bool> confirm(const Confirmation& confirmation, const std::stop_token& stop);

// Tells the user why the program cannot go on, over no window, and returns once the dialog is closed or the
// program is told to end. For the main thread outside the event loop; without a display it shows nothing.
void show_failure(std::string_view title, std::string_view message);
// Brings the dialog of `show_failure` to the front, with the launcher's id for it; false when none is shown.
// From any thread.
bool present_failure(std::string startup_id);

} // namespace vesk_core::shell
