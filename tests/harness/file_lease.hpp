// A write lease on a file, as a file server holds one: whoever else opens the file waits until the holder,
// who is told by a signal, lets go.
#pragma once

#include "harness/expect.hpp"
#include "support/files.hpp"

#include <fcntl.h>

#include <csignal>
#include <cstring>

namespace vesk_core {

class FileLease {
public:
    // `flags` as `open` takes them: the holder may write to the file before it lets go.
    FileLease(const fs::path& file, int flags) : file_(must(open_file(file, flags))) {
        // The signal that tells of an opener would end the process.
        signal_ = std::signal(SIGIO, SIG_IGN);
        if (fcntl(file_.get(), F_SETLEASE, F_WRLCK) != 0) {
            auto why = std::strerror(errno);
            std::signal(SIGIO, signal_);
            throw std::runtime_error(fmt::format("could not lease {}: {}", file.native(), why));
        }
    }
    ~FileLease() {
        let_go();
        std::signal(SIGIO, signal_);
    }
    FileLease(const FileLease&) = delete;
    FileLease& operator=(const FileLease&) = delete;

    int get() const { return file_.get(); }
    // Whether another has opened the file and now waits.
    bool is_wanted() const { return fcntl(file_.get(), F_GETLEASE) != F_WRLCK; }
    void let_go() { file_.close(); }

private:
    Descriptor file_;
    void (*signal_)(int) = SIG_DFL;
};

} // namespace vesk_core
