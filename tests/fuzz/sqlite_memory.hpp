// For the fuzzers that run SQLite. SQLite is not built with the sanitizer, so it checks nothing there, yet
// taking SQLite's memory through it cost a third of each run: that memory comes from the C library's own
// allocator instead, each block with its size in front, as SQLite's own allocator keeps it.
#pragma once

#include <sqlite3.h>

#include <cstdlib>

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_realloc(void* bytes, std::size_t size);
extern "C" void __libc_free(void* bytes);

namespace vesk_core {
namespace sqlite_memory {

constexpr std::size_t header = sizeof(sqlite3_int64);

inline void* sized(void* block, int size) {
    if (!block)
        return nullptr;
    *static_cast<sqlite3_int64*>(block) = size;
    return static_cast<char*>(block) + header;
}

inline void* block_of(void* bytes) {
    return static_cast<char*>(bytes) - header;
}

inline void* allocate(int size) {
    return sized(__libc_malloc(header + size), size);
}

inline void* reallocate(void* bytes, int size) {
    return sized(__libc_realloc(block_of(bytes), header + size), size);
}

inline void release(void* bytes) {
    __libc_free(block_of(bytes));
}

inline int size_of(void* bytes) {
    return static_cast<int>(*static_cast<sqlite3_int64*>(block_of(bytes)));
}

inline int rounded(int size) {
    return (size + 7) & ~7;
}

} // namespace sqlite_memory

// Before SQLite is first used.
inline void give_sqlite_plain_memory() {
    using namespace sqlite_memory;
    static const sqlite3_mem_methods plain{
        .xMalloc = allocate,
        .xFree = release,
        .xRealloc = reallocate,
        .xSize = size_of,
        .xRoundup = rounded,
        .xInit = [](void*) { return SQLITE_OK; },
        .xShutdown = [](void*) {},
        .pAppData = nullptr,
    };
    // Nor does it count what it takes, which costs a lock each time.
    if (sqlite3_config(SQLITE_CONFIG_MALLOC, &plain) != SQLITE_OK ||
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) != SQLITE_OK)
        std::abort();
}

} // namespace vesk_core
