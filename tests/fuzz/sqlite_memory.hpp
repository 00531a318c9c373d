// For the fuzzers that run SQLite. SQLite is not built with the sanitizer, so it checks nothing there, yet
// taking SQLite's memory through it cost a third of each run: that memory comes from the C library's own
// allocator instead, each block with its size in front, as SQLite's own allocator keeps it. This SQLite is
// built without its lookaside, so compiling a statement asks for many small blocks and gives them back at
// once: those are kept for the next, by size, on the thread that gave them back.
#pragma once

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_realloc(void* bytes, std::size_t size);
extern "C" void __libc_free(void* bytes);

namespace vesk_core {
namespace sqlite_memory {

constexpr std::size_t header = sizeof(sqlite3_int64);
constexpr int step = 16;
constexpr int largest_kept = 1024;

struct Kept {
    Kept* next;
};

// Blocks of up to `step` * n bytes, in the nth list. Plain data, so that a thread reaches its own lists at
// once, with no test of whether they were made yet.
inline thread_local Kept* lists[largest_kept / step + 1];
inline thread_local bool emptied_at_end;

// What is given back after this, as the thread ends, goes to the list again and stays.
struct Emptier {
    ~Emptier() {
        for (auto*& first : lists)
            while (first) {
                auto* next = first->next;
                __libc_free(first);
                first = next;
            }
    }
};

inline void empty_at_end() {
    static thread_local Emptier emptier;
    emptied_at_end = true;
}

// The allocator is no input's behaviour: its branches are kept out of what the fuzzer counts as coverage,
// and it reads only the C library's memory, which the sanitizer does not watch.
#define VESK_NOT_COVERED __attribute__((no_sanitize("coverage", "address", "undefined")))

VESK_NOT_COVERED inline int size_class(int size) {
    return size <= largest_kept ? (size + step - 1) / step : 0;
}

VESK_NOT_COVERED inline int size_of(void* bytes) {
    return static_cast<int>(*reinterpret_cast<sqlite3_int64*>(static_cast<char*>(bytes) - header));
}

VESK_NOT_COVERED inline void* allocate(int size) {
    auto kind = size_class(size);
    void* block = nullptr;
    auto& kept = lists[kind];
    if (kind > 0 && kept) {
        block = kept;
        kept = kept->next;
    } else {
        block = __libc_malloc(header + static_cast<std::size_t>(kind > 0 ? kind * step : size));
        if (!block)
            return nullptr;
    }
    *static_cast<sqlite3_int64*>(block) = size;
    return static_cast<char*>(block) + header;
}

VESK_NOT_COVERED inline void release(void* bytes) {
    auto* block = static_cast<char*>(bytes) - header;
    auto kind = size_class(size_of(bytes));
    if (kind == 0)
        return __libc_free(block);
    if (!emptied_at_end)
        empty_at_end();
    auto& kept = lists[kind];
    reinterpret_cast<Kept*>(block)->next = kept;
    kept = reinterpret_cast<Kept*>(block);
}

VESK_NOT_COVERED inline void* reallocate(void* bytes, int size) {
    auto old = size_of(bytes);
    auto kind = size_class(size);
    if (kind == size_class(old)) {
        auto* block = kind > 0 ? static_cast<char*>(bytes) - header
                               : static_cast<char*>(__libc_realloc(static_cast<char*>(bytes) - header,
                                                                   header + static_cast<std::size_t>(size)));
        if (!block)
            return nullptr;
        *reinterpret_cast<sqlite3_int64*>(block) = size;
        return block + header;
    }
    auto* moved = allocate(size);
    if (!moved)
        return nullptr;
    std::memcpy(moved, bytes, static_cast<std::size_t>(old < size ? old : size));
    release(bytes);
    return moved;
}

inline int rounded(int size) {
    return (size + 7) & ~7;
}

#undef VESK_NOT_COVERED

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
