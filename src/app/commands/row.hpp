// A command of the page is one row: its name, where it runs, its handler and its arguments.
//
//     Result<Research> delete_link(AppState& state, Id id, OptionalId project);
//
//     sync("delete_link", delete_link, id_arg, project_arg),
//
// A handler takes the state, then the arguments in the row's order, and last, if it may wait, a stop token
// that fires when the application quits. It returns a Result of anything that can be written as JSON (nothing
// is null), or the plain value when it cannot fail.
#pragma once

#include "app/state.hpp"
#include "shell/shell.hpp"

namespace vesk_app_lib {

using OptionalId = std::optional<Id>;

enum class Runs {
    in_order, // on the command thread, after those that came before it; for quick local work
    as_task,  // on a thread of its own; for whatever waits on the network, a child or the user
};

struct CommandRow {
    std::string_view name;
    Runs runs;
    // Gives the reply's JSON text.
    std::function<Result<std::string>(AppState&, const shell::Call&, const std::stop_token&)> handle;
};

using CommandRows = std::vector<CommandRow>;

// An argument under its JSON key. One of an optional type may be absent or null.
template <class T>
struct Argument {
    std::string_view key;
};

template <class T>
constexpr Argument<T> arg(std::string_view key) {
    return {key};
}

// The project that is open in the page, which every call carries.
inline constexpr auto project_arg = arg<OptionalId>("project");
// The home, the record and the topic that a command is about.
inline constexpr auto key_arg = arg<std::string>("key");
inline constexpr auto id_arg = arg<Id>("id");
inline constexpr auto thread_arg = arg<OptionalId>("thread");

// In place of arguments: the handler takes the call itself, for its raw body and headers.
struct WholeCall {};
inline constexpr WholeCall whole_call;

namespace binding {

// The arguments of one call.
class Arguments {
public:
    explicit Arguments(const shell::Call& call);

    template <class T>
    Result<> read(Argument<T> argument, T& value) const {
        const Json* given = TRY(find(argument.key));
        if (!given)
            return is_optional<T> ? Result<>() : missing(argument.key);
        auto decoded = from_json_value<T>(*given);
        if (!decoded)
            return invalid(argument.key, decoded.error());
        value = std::move(*decoded);
        return {};
    }

private:
    // Null when the key is absent.
    Result<const Json*> find(std::string_view key) const;
    Result<> missing(std::string_view key) const;
    Failure invalid(std::string_view key, std::string_view description) const;

    const shell::Call& call_;
    Result<Json> object_;
};

template <class T>
Result<std::string> reply_text(const T& value) {
    return to_json_text(value);
}

template <class T>
Result<std::string> reply_text(const Result<T>& result) {
    if (!result)
        return Failure(result.error());
    if constexpr (std::is_void_v<T>)
        return to_json_text(nullptr);
    else
        return to_json_text(*result);
}

template <class Handler, class... Values>
Result<std::string> call_handler(const Handler& handler, AppState& state, const std::stop_token& stop,
                                 Values&&... values) {
    if constexpr (std::invocable<Handler, AppState&, Values..., const std::stop_token&>)
        return reply_text(handler(state, std::forward<Values>(values)..., stop));
    else
        return reply_text(handler(state, std::forward<Values>(values)...));
}

template <class Handler, class... Types>
auto bind_handler(Handler handler, Argument<Types>... arguments) {
    return [=](AppState& state, const shell::Call& call, const std::stop_token& stop) {
        auto decode_and_call = [&](Types... values) -> Result<std::string> {
            Arguments given(call);
            Result<> outcome;
            // Stops at the first that fails.
            static_cast<void>(((outcome = given.read(arguments, values)) && ...));
            TRY(outcome);
            return call_handler(handler, state, stop, std::move(values)...);
        };
        return decode_and_call(Types{}...);
    };
}

template <class Handler>
auto bind_handler(Handler handler, WholeCall) {
    return [=](AppState& state, const shell::Call& call, const std::stop_token& stop) {
        return call_handler(handler, state, stop, call);
    };
}

} // namespace binding

template <class Handler, class... Arguments>
CommandRow sync(std::string_view name, Handler handler, Arguments... arguments) {
    return {name, Runs::in_order, binding::bind_handler(handler, arguments...)};
}

template <class Handler, class... Arguments>
CommandRow task(std::string_view name, Handler handler, Arguments... arguments) {
    return {name, Runs::as_task, binding::bind_handler(handler, arguments...)};
}

} // namespace vesk_app_lib
