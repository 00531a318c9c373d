#include "support/json.hpp"

#include <unordered_map>

namespace vesk_core {
namespace {

// Copying, comparing and writing a value all recurse, so no deeper value may come into being.
constexpr std::size_t max_depth = 128;
constexpr std::size_t longest_error = 200;

// Builds a value from the parser's events. The library's own builder has no bound on depth, and takes
// quadratic time over an object with many members.
class Builder final : public nlohmann::json_sax<Json> {
public:
    explicit Builder(Duplicates duplicates) : duplicates_(duplicates) {}

    Result<Json> finish() && {
        if (!error_.empty())
            return Failure(std::move(error_));
        return std::move(values_.back());
    }

    bool null() override { return add(nullptr); }
    bool boolean(bool value) override { return add(value); }
    bool number_integer(std::int64_t value) override { return add(value); }
    bool number_unsigned(std::uint64_t value) override { return add(value); }
    bool number_float(double value, const std::string&) override { return add(value); }
    bool string(std::string& value) override { return add(value); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(); }
    bool start_array(std::size_t) override { return open(); }

    bool key(std::string& name) override {
        names_.push_back(name);
        return true;
    }

    bool end_array() override {
        auto first = values_.begin() + close();
        Json::array_t items(std::make_move_iterator(first), std::make_move_iterator(values_.end()));
        values_.erase(first, values_.end());
        return add(std::move(items));
    }

    bool end_object() override {
        auto first = values_.begin() + close();
        auto first_name = names_.end() - (values_.end() - first);

        Json::object_t members;
        members.reserve(values_.end() - first);
        std::unordered_map<std::string_view, std::size_t> places;
        auto name = first_name;
        for (auto value = first; value != values_.end(); ++value, ++name) {
            auto place = duplicates_ == Duplicates::keep
                             ? members.size()
                             : places.try_emplace(*name, members.size()).first->second;
            if (place == members.size())
                members.emplace_back(*name, nullptr);
            members.data()[place].second = std::move(*value);
        }
        names_.erase(first_name, names_.end());
        values_.erase(first, values_.end());
        return add(std::move(members));
    }

    bool parse_error(std::size_t, const std::string&, const Json::exception& error) override {
        // The library's text starts with an id in brackets and repeats the input, which may be a secret.
        std::string_view text = error.what();
        text.remove_prefix(text.find("] ") + 2);
        error_ = lossy_utf8(first_characters(text.substr(0, text.find("; last read")), longest_error));
        return false;
    }

private:
    bool add(Json value) {
        values_.push_back(std::move(value));
        return true;
    }

    bool open() {
        starts_.push_back(values_.size());
        if (starts_.size() > max_depth)
            error_ = fmt::format("nested more than {} levels deep", max_depth);
        return error_.empty();
    }

    std::size_t close() {
        auto start = starts_.back();
        starts_.pop_back();
        return start;
    }

    Duplicates duplicates_;
    std::vector<Json> values_;        // finished values that wait for their array or object to end
    std::vector<std::string> names_;  // the names of those that are members
    std::vector<std::size_t> starts_; // where in values_ each open array or object begins
    std::string error_;
};

} // namespace

Result<Json> parse_json(std::string_view text, Duplicates duplicates) {
    // The library would take a NUL for the end of the text.
    if (text.find('\0') != std::string_view::npos)
        return fail("parse error: the text holds a NUL byte");
    Builder builder(duplicates);
    Json::sax_parse(text, &builder);
    return std::move(builder).finish();
}

std::string without_lone_surrogates(std::string json_text) {
    constexpr std::size_t escape_size = 6;
    auto is_half = [&](std::size_t at, std::string_view second_digits) {
        auto escape = ascii_lower(std::string_view(json_text).substr(at, escape_size));
        return escape.size() == escape_size && escape.starts_with("\\ud") &&
               contains(second_digits, escape.substr(3, 1));
    };
    for (auto at = json_text.find('\\'); at != std::string::npos; at = json_text.find('\\', at + 2)) {
        if (is_half(at, "89ab") && is_half(at + escape_size, "cdef"))
            at += escape_size;
        else if (is_half(at, "89abcdef"))
            json_text.replace(at, escape_size, "\\ufffd");
    }
    return json_text;
}

const Json::array_t& items_of(const Json& value) {
    static const Json::array_t none;
    return value.is_array() ? value.get_ref<const Json::array_t&>() : none;
}

SortedJson detail::sorted(const Json& value) {
    if (!value.is_structured())
        return SortedJson(value);
    auto copy = value.is_array() ? SortedJson::array() : SortedJson::object();
    for (auto item = value.begin(); item != value.end(); ++item)
        (value.is_array() ? copy.emplace_back() : copy[item.key()]) = sorted(*item);
    return copy;
}

Failure detail::wrong_type(const Json& value, std::string_view expected) {
    // Never the value itself: settings files hold secrets.
    return fail("invalid {}, expected {}", value.type_name(), expected);
}

} // namespace vesk_core
