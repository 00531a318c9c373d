// The commands with which the user steps into a research run's browser window.
#include "app/commands/groups.hpp"

namespace vesk_app_lib {
namespace {

Result<user_browse::Bridge*> bridge_of(AppState& state) {
    if (!state.bridge)
        return fail("that page is already closed");
    return state.bridge.get();
}

Result<> answer_browse(AppState& state, const std::string& request, bool done) {
    return TRY(bridge_of(state))->answer(request, done);
}

Result<> show_browse(AppState& state, const std::string& request) {
    return TRY(bridge_of(state))->show(request);
}

} // namespace

CommandRows research_browser_commands() {
    return {
        sync("answer_browse", answer_browse, arg<std::string>("request"), arg<bool>("done")),
        sync("show_browse", show_browse, arg<std::string>("request")),
    };
}

} // namespace vesk_app_lib
