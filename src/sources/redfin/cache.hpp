// What the source remembers in its folder: pages for a few minutes, and cities for good. Being only a cache,
// it treats whatever it cannot read as missing.
#pragma once

#include "sources/redfin/search_page.hpp"
#include "support/files.hpp"

namespace vesk_core::sources::redfin {

class Cache {
public:
    static constexpr std::chrono::minutes page_lifetime{2};

    explicit Cache(const fs::path& folder) : pages_(folder / "pages"), cities_(folder / "cities") {}

    std::optional<PageState> page(std::string_view url) const;
    // Also deletes the pages whose time is up.
    void keep_page(std::string_view url, const PageState& page) const;
    void forget_pages() const;

    // By the address of the look-up.
    std::optional<Region> city(std::string_view url) const;
    void keep_city(std::string_view url, const Region& city) const;

private:
    fs::path pages_;
    fs::path cities_;
};

} // namespace vesk_core::sources::redfin
