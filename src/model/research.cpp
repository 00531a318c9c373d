/*
 * Looks up topics and their posts by scanning the record's own lists; a topic found is a pointer
 * into threads, valid only until that list changes.
 */
#include "model/research.hpp"

namespace vesk_core {

template void detail::write_record(std::string&, const Research&);

const Thread* Research::find_thread(std::optional<Id> id) const {
    // An empty id equals no thread's id, so it finds nothing.
    auto found = std::ranges::find_if(threads, [&](const Thread& thread) { return thread.id == id; });
    return found == threads.end() ? nullptr : &*found;
}

std::vector<Note> Research::posts_in(Id thread) const {
    std::vector<Note> posts;
    std::ranges::copy_if(notes, std::back_inserter(posts),
                         [&](const Note& note) { return note.thread_id == thread; });
    return posts;
}

} // namespace vesk_core
