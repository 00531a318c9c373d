// The listing site as the application reads it: in hidden windows, with the cookies that the user's own
// visits in a shown one leave behind.
#pragma once

#include "app/core.hpp"
#include "sources/page_loader.hpp"

namespace vesk_app_lib {

class AppBrowser : public sources::PageLoader {
public:
    Result<> open_for_user(const std::string& url, const std::stop_token& stop) override;
    Result<std::vector<std::string>> cookie_names(const std::string& url,
                                                  const std::stop_token& stop) override;
    std::string description() const override;
    std::string refusal_advice() const override;

private:
    Result<sources::LoadedPage> fetch(const std::string& url, const std::stop_token& stop) override;
};

} // namespace vesk_app_lib
