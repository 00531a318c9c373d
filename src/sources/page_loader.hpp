// How the listing site's pages are fetched: through windows in the application, over plain HTTP elsewhere.
#pragma once

#include "support/channel.hpp"
#include "support/tasks.hpp"

#include <vector>

namespace vesk_core::sources {

struct LoadedPage {
    std::string url; // after redirects
    unsigned status = 0;
    std::string body;
};

// One loader outlives every rebuilding of the sources, so it is the loader that keeps the pace.
class PageLoader {
public:
    static constexpr Duration polite_pause = std::chrono::seconds(3);
    static constexpr std::size_t largest_page = 32 << 20;

    explicit PageLoader(Duration pause = polite_pause);
    virtual ~PageLoader() = default;

    // One page at a time, with a pause after each. Any status is an answer, not an error.
    Result<LoadedPage> load(const std::string& url, const std::stop_token& stop);
    // Shows the page and waits until the user closes it.
    virtual Result<> open_for_user(const std::string& url, const std::stop_token& stop) = 0;
    // Of the cookies that have a value and would be sent to this address.
    virtual Result<std::vector<std::string>> cookie_names(const std::string& url,
                                                          const std::stop_token& stop) = 0;
    // Completes "Pages are read ...".
    virtual std::string description() const = 0;
    // What the user can do when the site wants to see a person.
    virtual std::string refusal_advice() const = 0;

private:
    using Clock = std::chrono::steady_clock;

    virtual Result<LoadedPage> fetch(const std::string& url, const std::stop_token& stop) = 0;

    Duration pause_;
    // Holds the time from which the next page may be asked for; empty while somebody has the turn.
    Channel<Clock::time_point> turn_;
};

// Keeps no cookies and can show nothing.
class HttpLoader : public PageLoader {
public:
    using PageLoader::PageLoader;

    Result<> open_for_user(const std::string& url, const std::stop_token& stop) override;
    Result<std::vector<std::string>> cookie_names(const std::string& url,
                                                  const std::stop_token& stop) override;
    std::string description() const override;
    std::string refusal_advice() const override;

private:
    Result<LoadedPage> fetch(const std::string& url, const std::stop_token& stop) override;
};

} // namespace vesk_core::sources
