// A library to preload. It prints every call that changes the disk, and makes things go wrong at one of them:
//
//     FAILING_DISK_KILL=n     the process is killed at call n
//     FAILING_DISK_FULL=n     from call n on there is no space
//     FAILING_DISK_MOUNT=dir  that folder is another file system
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

long setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::strtol(value, nullptr, 10) : LONG_MAX;
}

std::string path_of(int fd) {
    std::string path(PATH_MAX, 0);
    auto size = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path.data(), path.size());
    return path.substr(0, size < 0 ? 0 : size);
}

bool is_mounted(const std::string& path) {
    const char* mount = std::getenv("FAILING_DISK_MOUNT");
    return mount && path.starts_with(mount);
}

// Counts the call, and says whether there is space for it.
bool announce(const char* call, const std::string& path) {
    static std::atomic<long> calls = 0;
    long number = ++calls;
    if (number == setting("FAILING_DISK_KILL"))
        std::raise(SIGKILL);
    auto line = call + (' ' + path) + '\n';
    syscall(SYS_write, STDOUT_FILENO, line.data(), line.size());
    if (number < setting("FAILING_DISK_FULL"))
        return true;
    errno = ENOSPC;
    return false;
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* bytes, size_t size) {
    return fd <= STDERR_FILENO || announce("write", path_of(fd)) ? syscall(SYS_write, fd, bytes, size) : -1;
}

ssize_t pwrite64(int fd, const void* bytes, size_t size, off64_t offset) {
    return announce("write", path_of(fd)) ? syscall(SYS_pwrite64, fd, bytes, size, offset) : -1;
}

// What a killed process wrote stays in the system's cache, so waiting for the disk would show nothing.
int fsync(int fd) {
    return announce("sync", path_of(fd)) ? 0 : -1;
}

int fdatasync(int fd) {
    return fsync(fd);
}

int mkdir(const char* path, mode_t mode) noexcept {
    return announce("mkdir", path) ? static_cast<int>(syscall(SYS_mkdirat, AT_FDCWD, path, mode)) : -1;
}

int rename(const char* from, const char* to) noexcept {
    if (is_mounted(from) != is_mounted(to)) {
        errno = EXDEV;
        return -1;
    }
    return announce("rename", to) ? renameat(AT_FDCWD, from, AT_FDCWD, to) : -1;
}

int remove(const char* path) noexcept {
    announce("remove", path);
    return unlink(path) == 0 ? 0 : rmdir(path);
}

} // extern "C"
