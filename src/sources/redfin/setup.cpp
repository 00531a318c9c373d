// The listing site's set-up: none is needed, but the user can sign in, or pass a check, in a window.
#include "sources/redfin/source.hpp"

namespace vesk_core::sources::redfin {
namespace {

constexpr auto sign_in_cookies = word_list("RF_AUTH", "RF_SECURE_AUTH", "RF_W_AUTH");
constexpr std::string_view sign_in = "sign_in";
constexpr std::string_view open_site = "open_site";

// The step offers its button only while the user is signed out; afterwards it is just marked as
// done.
Json sign_in_step(bool signed_in) {
    Json step{{"label", "Sign in to Redfin (optional)"},
              {"detail", "Some areas show more homes and details to people who are signed in. You sign in on "
                         "Redfin's own page, and Vesk doesn't keep your password."},
              {"done", signed_in}};
    if (!signed_in)
        step["action"] = {{"id", sign_in}, {"label", "Sign in…"}};
    return step;
}

} // namespace

// Carries out the requested action first and describes the state afterwards, so that the answer
// shows what the action changed. If the action fails, its error is returned in place of a status.
Result<Json> Source::setup(const SetupRequest& request, const SetupProgress& progress,
                           const std::stop_token& stop) {
    if (request.run)
        TRY(run_action(*request.run, progress, stop));

    auto cookies = TRY(loader_->cookie_names(site_.url("/"), stop));
    // Only the cookies' names are looked at, and any one of the three is enough to count as signed
    // in.
    bool signed_in =
        std::ranges::any_of(cookies, [](const auto& name) { return is_one_of(name, sign_in_cookies); });
    // A stored address means that a page asked for a robot check and none has been read since;
    // explain sets it, and read_page and run_action clear it.
    bool check_waits = check_at_.copy().has_value();
    auto summary = check_waits
                       ? "Redfin wants to check that you are not a robot. Open Redfin to pass the check."
                       : fmt::format("Ready{}. Pages are read {}.", signed_in ? ", and signed in" : "",
                                     loader_->description());

    // Only a waiting check makes the source not ready. Being signed out doesn't, since signing in
    // is optional.
    Json status{{"ready", !check_waits},
                {"summary", summary},
                {"steps", Json::array({sign_in_step(signed_in)})},
                {"actions", Json::array({{{"id", open_site}, {"label", "Open Redfin…"}}})}};
    if (request.run == sign_in)
        status["message"] = signed_in ? "You are signed in." : "The window was closed without signing in.";
    else if (request.run)
        status["message"] = "If Redfin asked for a check and you passed it, search again.";
    return status;
}

Result<> Source::run_action(std::string_view id, const SetupProgress& progress, const std::stop_token& stop) {
    if (id != sign_in && id != open_site)
        return fail("unknown setup action {}", in_quotes(id));
    // "Open Redfin" leads to the very page that asked for the check, if there is one, and
    // otherwise to the front page.
    auto url = id == sign_in ? site_.url("/login") : check_at_.copy().value_or(site_.url("/"));
    progress("Opening Redfin in a window. Close it when you are done.");
    TRY(loader_->open_for_user(url, stop));
    // Reached only when the window opened without an error. The check is forgotten whether or not
    // the user passed it; if the site still asks, the next load stores it again.
    check_at_.lock()->reset();
    // The site may show other things now.
    cache_.forget_pages();
    return {};
}

} // namespace vesk_core::sources::redfin
