/*
 * Writes and reads the JSON lines of the bridge. A variant travels as one object: a tag member
 * names the alternative, and the alternative's own members stand beside it. Reading goes the other
 * way, from the tag to the type at the same position in the variant. A request also has an
 * envelope with the token, and its action stays raw JSON until the tag has been read.
 */
#include "browse/protocol.hpp"

#include "support/json.hpp"

namespace vesk_core::browse {
namespace {

// The member that says which alternative of a variant an object is, and its value for each in turn.
template <class Variant>
struct Tag {
    std::string_view name;
    std::array<std::string_view, std::variant_size_v<Variant>> values;
};

// The values stand in the order of the variant's alternatives, here and in reply_tag. Moving one
// without the other would read a message as the wrong type.
constexpr Tag<Action> action_tag{"type",
                                 {"open", "snapshot", "click", "fill", "back", "ask_user", "save_file"}};
constexpr Tag<Reply> reply_tag{"result", {"page", "skipped", "saved", "error"}};

struct Envelope {
    std::string token;
    Json action;

    VESK_RECORD(Envelope, token, action)
    static constexpr auto required = word_list("token", "action");
};

template <class Variant>
Json tagged(const Tag<Variant>& tag, const Variant& variant) {
    Json object{{tag.name, tag.values[variant.index()]}};
    std::visit(
        [&]<class T>(const T& alternative) {
            // An alternative without members, such as Back, is its tag alone. A member named like
            // the tag would overwrite it here, so no record may have one.
            if constexpr (Record<T>)
                object.update(to_json_value(alternative));
        },
        variant);
    return object;
}

// Tries the alternatives in turn by calling itself with the next index: "click" fails at 0 and 1
// and matches at 2. Past the last one the value is unknown, and the error quotes at most 100
// characters of it.
template <class Variant, std::size_t index = 0>
Result<Variant> read_alternative(const Tag<Variant>& tag, std::string_view value, const Json& object) {
    if constexpr (index == std::variant_size_v<Variant>) {
        return fail("unknown variant `{}`, expected one of `{}`", first_characters(value, 100),
                    join(tag.values, "`, `"));
    } else {
        using T = std::variant_alternative_t<index, Variant>;
        if (value != tag.values[index])
            return read_alternative<Variant, index + 1>(tag, value, object);
        if constexpr (Record<T>)
            return Variant(TRY(from_json_value<T>(object)));
        else
            return Variant(T{});
    }
}

template <class Variant>
Result<Variant> read_tagged(const Tag<Variant>& tag, const Json& object) {
    // JSON that isn't an object contains nothing and is refused here, before get_ref below, which
    // needs an object.
    if (!object.contains(tag.name))
        return fail("missing field `{}`", tag.name);
    auto is_tag = [&](const auto& item) { return item.first == tag.name; };
    // read_reply parses with repeated members kept, so a second tag would still be here and leave
    // it open which one counts.
    if (std::ranges::count_if(object.get_ref<const Json::object_t&>(), is_tag) > 1)
        return fail("duplicate field `{}`", tag.name);
    return read_alternative(tag, text_of(member(object, tag.name)), object);
}

} // namespace

std::string to_line(const Request& request) {
    return to_json_text(Envelope{request.token, tagged(action_tag, request.action)}) + '\n';
}

std::string to_line(const Reply& reply) {
    return to_json_text(tagged(reply_tag, reply)) + '\n';
}

Result<Request> read_request(std::string_view line) {
    auto envelope = TRY(from_json_text<Envelope>(line));
    auto action = TRY(read_tagged(action_tag, envelope.action));
    return Request{std::move(envelope.token), std::move(action)};
}

Result<Reply> read_reply(std::string_view line) {
    return read_tagged(reply_tag, TRY(parse_json(line, Duplicates::keep)));
}

} // namespace vesk_core::browse
