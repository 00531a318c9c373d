#include "sources/secrets.hpp"

namespace vesk_core::sources {
namespace {

// Hiding every "1" or "on" would only garble the message.
constexpr std::size_t shortest_secret = 4;

} // namespace

Secrets::Secrets(const NamedValues& values) {
    for (const auto& [name, value] : values) {
        texts_.emplace_back(trim(value));
        // The key alone, out of "Bearer <key>".
        if (auto words = split_words(value); words.size() == 2)
            texts_.emplace_back(words.back());
    }
    std::erase_if(texts_, [](const auto& text) { return text.size() < shortest_secret; });
    std::ranges::sort(texts_, std::greater(), &std::string::size);
}

std::string Secrets::hide(std::string_view text) const {
    std::string hidden(text);
    for (const auto& secret : texts_)
        hidden = replace_all(hidden, secret, "•••");
    return hidden;
}

} // namespace vesk_core::sources
