// The photos of homes: each is downloaded once and then served from a folder, under a hash of its address.
#pragma once

#include "support/files.hpp"

namespace vesk_core {

struct Photo {
    std::string bytes;
    std::string_view type; // such as "image/jpeg"
};

// Safe to share between threads.
class Photos {
public:
    explicit Photos(fs::path folder) : folder_(std::move(folder)) {}

    Result<Photo> load(std::string_view url, const std::stop_token& stop) const;
    std::optional<Photo> cached(std::string_view url) const;

private:
    static Result<Photo> download(std::string_view url, const std::stop_token& stop);
    Result<> store(std::string_view url, const Photo& photo) const;
    fs::path path_for(std::string_view url, std::string_view extension) const;

    fs::path folder_;
};

} // namespace vesk_core
