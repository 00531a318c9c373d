// Posts as Markdown.
#pragma once

#include "model/research.hpp"

namespace vesk_core {

// How much is shown of what agents wrote; the user's own posts are always whole.
enum class Reports { whole, summaries };

// The names of the files attached to a post, with commas between them.
std::string attached_names(const Research& record, const Note& post);

// Each post under its date and author, followed by an empty line.
std::string posts_markdown(const std::vector<Note>& posts, Reports reports);

// One topic with its files and what was raised in it, for an agent that is to reply there.
std::string topic_markdown(const Research& record, Id thread);

} // namespace vesk_core
