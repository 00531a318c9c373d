/*
 * Splits a child's pipe into lines for a callback, and keeps the last few that aren't blank so
 * that a failure can quote them.
 */
#include "agents/acp/output_tail.hpp"

#include "support/text.hpp"

namespace vesk_core::acp {

void each_line(Descriptor& pipe, const std::stop_token& stop,
               const std::function<void(std::string_view)>& on_line) {
    constexpr std::size_t longest_line = 64 * 1024;
    LineReader lines(pipe, longest_line);
    while (!stop.stop_requested()) {
        auto line = lines.next(stop);
        if (line && !*line)
            return;
        if (line)
            on_line(lossy_utf8(**line));
    }
}

void OutputTail::add(std::string_view line) {
    if (trim(line).empty())
        return;
    lines_.emplace_back(trim_end(line));
    // With a capacity of 5, the sixth line pushes out the first.
    if (lines_.size() > capacity_)
        lines_.pop_front();
}

std::string OutputTail::text() const {
    return join(lines_, "\n");
}

} // namespace vesk_core::acp
