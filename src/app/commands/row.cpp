/*
 * Looks up a call's arguments in its JSON body, which is parsed once, on construction. A failed
 * parse is kept and reported at the first lookup, so a command that reads no arguments does not
 * notice it. Each error names the argument and the command.
 */
#include "app/commands/row.hpp"

namespace vesk_app_lib::binding {

Arguments::Arguments(const shell::Call& call) : call_(call) {
    if (call.kind == shell::Call::Body::json)
        object_ = parse_json(without_lone_surrogates(call.body));
}

Result<const Json*> Arguments::find(std::string_view key) const {
    if (call_.kind == shell::Call::Body::bytes)
        return invalid(
            key, fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                             call_.name, key));
    if (!object_)
        return invalid(key, object_.error());
    auto found = object_->find(key);
    // The pointer leads into `object_`, so it must not outlive this object.
    return found == object_->end() ? nullptr : &*found;
}

Result<> Arguments::missing(std::string_view key) const {
    return invalid(key, fmt::format("command {} missing required key {}", call_.name, key));
}

Failure Arguments::invalid(std::string_view key, std::string_view description) const {
    return fail("invalid args `{}` for command `{}`: {}", key, call_.name, description);
}

} // namespace vesk_app_lib::binding
