// The limits that are too long for the tests in the real window to wait for.
#include "app/agents/connect.hpp"
#include "app/research/run_task.hpp"
#include "harness/expect.hpp"
#include "harness/temp_dir.hpp"
#include "model/research.hpp"

namespace vesk_app_lib {
namespace {

TEST(TimeLimits, ARunThatTakesTooLongFails) {
    TempDir folder;
    Paths paths{folder.path(), folder.path()};
    AppState state(paths, must(Db::open(paths.database())));
    // The agent sleeps far longer than the 20 ms limit, so only the limit can end this run.
    RunContext run{.key = "HOME", .assignment = {{"Sam", "sleep", {"1000"}}}, .time_limit = 20ms};
    // The run needs both its database row and its entry in state.runs before run_task, which must
    // then close the one and remove the other.
    run.id = must(state.db.lock()->start_run(run.key, {"sam"}, 1));
    run.controls = must(state.runs.add(run.key, run.thread));

    run_task(state, run, {});
    auto ended = must(state.db.lock()->runs(run.key)).at(0);
    EXPECT_EQ(ended.outcome, "failed");
    // The message counts whole minutes, so 20 ms reads as 0.
    EXPECT_EQ(ended.error, "stopped after 0 minutes");
    EXPECT_THAT(state.runs.list(), IsEmpty());
}

TEST(TimeLimits, ASignInThatTakesTooLongIsGivenUp) {
    // The first argument after the script becomes $0. Started plainly, the shell answers one
    // request by offering a terminal sign-in; started again with "login" added, it sleeps past the
    // limit.
    auto script = R"([ "$0" = login ] && exec sleep 1000; read request
                     echo '{"id":1,"result":{"authMethods":[{"id":"a","type":"terminal","args":["login"]}]}}')";
    ConnectRequest request{{.name = "Sam", .command = "sh", .args = {"-c", script}}, {}, 20ms};
    EXPECT_EQ(error_of(connect_one_agent(request, runtime::Runtime({}), [](auto, auto) {}, {})),
              "Sam's sign-in didn't finish within 0 minutes");
}

} // namespace
} // namespace vesk_app_lib
