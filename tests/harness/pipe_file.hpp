// A named pipe in place of a file: opening it to read waits for a writer that never comes.
#pragma once

#include "harness/expect.hpp"
#include "support/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

namespace vesk_core {

inline fs::path make_pipe(const fs::path& path) {
    fs::create_directories(path.parent_path());
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    return path;
}

// What `read()` gives. One that is still waiting after a long while fails the test, and is then let go by
// a writer that opens the pipe and closes it at once.
template <class Read>
auto read_promptly(const fs::path& pipe, Read read) {
    auto reading = std::async(std::launch::async, std::move(read));
    if (reading.wait_for(30s) == std::future_status::timeout) {
        ADD_FAILURE() << "reading " << pipe.native() << " is still waiting";
        close(open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
    }
    return reading.get();
}

} // namespace vesk_core
