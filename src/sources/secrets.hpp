// Keeps the values of a source's headers and variables out of what the user is shown, even when the source
// itself repeats them.
#pragma once

#include "sources/sources_file.hpp"

namespace vesk_core::sources {

class Secrets {
public:
    explicit Secrets(const NamedValues& values);

    std::string hide(std::string_view text) const;

    template <class T>
    Result<T> hide_in(Result<T> result) const {
        if (!result)
            result.error() = hide(result.error());
        else if constexpr (std::same_as<T, SearchReply>)
            for (auto& warning : result->warnings)
                warning = hide(warning);
        return result;
    }

private:
    std::vector<std::string> texts_; // the longest first
};

} // namespace vesk_core::sources
