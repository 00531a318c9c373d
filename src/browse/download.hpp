// Fetching a document for an agent. The refusals are written to the agent and say what to try next.
#pragma once

#include "support/result.hpp"
#include "support/text.hpp"

#include <stop_token>

namespace vesk_core::browse {

// What a window lends to a download, so that it is let in wherever the window is. Empty texts are not sent.
struct Identity {
    std::string user_agent;
    std::string cookies; // "a=1; b=2"
};

struct Download {
    std::string name;
    std::string bytes;
};

// Without a usable `name` the file is named as the server or the address suggests.
Result<Download> download(std::string_view url, const Identity& identity, const OptionalText& name,
                          const std::stop_token& stop);

// Refuses what is evidently not the document: nothing, a web page, a PDF that is none, or a placeholder.
Result<> check_document(std::string_view url, std::string_view name, std::string_view content_type,
                        std::string_view bytes);

} // namespace vesk_core::browse
