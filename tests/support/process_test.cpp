#include "harness/expect.hpp"
#include "harness/processes.hpp"
#include "harness/temp_dir.hpp"
#include "support/keeper.hpp"
#include "support/process.hpp"
#include "support/tasks.hpp"

#include <fcntl.h>
#include <sys/resource.h>

#include <atomic>

namespace vesk_core {
namespace {

Command shell(std::string script) {
    return {.program = "sh", .args = {"-c", std::move(script)}};
}

TEST(Process, PassesInputEnvironmentAndFolderAndReportsEverything) {
    TempDir folder;
    auto command = shell(R"(cat; echo "$WORD"; pwd; printf 'one\r\ntw\377o' >&2; exit 2)");
    command.env["WORD"] = "hello";
    command.folder = folder.path();
    std::string input(3 << 20, 'x'); // more than any pipe holds
    std::vector<std::string> lines;

    auto finished = must(run_command(
        command, {}, {.input = input, .on_error_line = [&](auto line) { lines.emplace_back(line); }}));

    EXPECT_TRUE(finished.output == input + "hello\n" + folder.path().native() + "\n");
    EXPECT_THAT(lines, ElementsAre("one", "tw\uFFFDo"));
    EXPECT_EQ(finished.status.text(), "exit status: 2");
}

TEST(Process, SaysWhyItDidNotStartOrHowItDied) {
    EXPECT_EQ(error_of(run_command({.program = "no-such-program"}, {})), "No such file or directory");
    EXPECT_EQ(must(run_command(shell("kill -9 $$"), {})).status.text(), "signal: 9 (SIGKILL)");
}

TEST(Process, AFloodOfOutputEndsTheRun) {
    EXPECT_THAT(error_of(run_command({.program = "yes"}, {}, {.max_output = 1000})),
                HasSubstr("more than 1000"));
}

TEST(Process, WhatAChildLeavesRunningIsKilledNotWaitedFor) {
    auto finished = must(run_command(shell("sleep 1000 & printf $!"), {}));
    EXPECT_TRUE(eventually([&] { return !is_running(parse_integer(finished.output).value()); }));
}

TEST(Process, AStopKillsTheWholeGroup) {
    std::stop_source stop;
    std::int64_t grandchild = 0;
    auto on_line = [&](std::string_view line) {
        grandchild = parse_integer(line).value();
        stop.request_stop();
    };
    EXPECT_EQ(error_of(run_command(shell("sleep 1000 & echo $! >&2; wait"), stop.get_token(),
                                   {.on_error_line = on_line})),
              "stopped");
    EXPECT_TRUE(eventually([&] { return !is_running(grandchild); }));
}

TEST(Process, AKeptChildEndsAsItDidAndTakesAllItStartedWithIt) {
    auto kept = [](std::string script) {
        return Command{.program = "sh", .args = {"-c", script}, .reach = Reach::all};
    };
    EXPECT_EQ(must(run_command(kept("exit 3"), {})).status.text(), "exit status: 3");
    EXPECT_EQ(must(run_command(kept("kill -9 $$"), {})).status.text(), "signal: 9 (SIGKILL)");
    EXPECT_EQ(error_of(run_command({.program = "no-such-program", .reach = Reach::all}, {})),
              "No such file or directory");

    // It leaves its session, and its parent ends before it.
    auto leaving = must(Child::start(kept(fmt::format(
        "{{ setsid sh -c '{}; exec sleep 1000 >&-' & }} | head -n1; read -r go; exit 0", tell_own_number))));
    LineReader lines(leaving.output);
    auto left = outer_number(must(lines.next()).value_or(""));
    EXPECT_NE(left, 0);
    leaving.input.close();
    EXPECT_TRUE(must(leaving.wait()).success());
    EXPECT_TRUE(eventually([&] { return !is_running(left); }));

    std::stop_source stop;
    std::int64_t stubborn = 0;
    auto on_line = [&](std::string_view line) {
        stubborn = outer_number(line);
        stop.request_stop();
    };
    auto script = fmt::format("setsid sh -c 'trap \"\" TERM; {} >&2; while :; do sleep 1; done' & wait",
                              tell_own_number);
    EXPECT_EQ(error_of(run_command(kept(script), stop.get_token(), {.on_error_line = on_line})), "stopped");
    EXPECT_NE(stubborn, 0);
    EXPECT_FALSE(is_running(stubborn));
}

TEST(Process, ATimeLimitIsToldFromAStop) {
    TimeLimit limit(20ms);
    EXPECT_FALSE(run_command(shell("sleep 1000"), limit.token()));
    EXPECT_TRUE(limit.expired());

    std::stop_source stop;
    TimeLimit longer(whole_seconds(UINT64_MAX), stop.get_token());
    EXPECT_FALSE(longer.token().stop_requested());
    stop.request_stop();
    EXPECT_TRUE(longer.token().stop_requested());
    EXPECT_FALSE(longer.expired());
}

TEST(Process, InheritsNoDescriptors) {
    Descriptor leaky(fcntl(2, F_DUPFD, 77));
    EXPECT_THAT(must(run_command(shell("ls /proc/$$/fd"), {})).output, Not(HasSubstr("77")));
}

TEST(Process, NoWaitForAChildOutlastsItsBoundThoughATracerHoldsIt) {
    // A child that a process of the same user traces, and a kept one, whose keeper only root may trace.
    for (auto reach : {Reach::group, Reach::all}) {
        if (reach == Reach::all && geteuid() != 0)
            continue;
        std::optional<AsUser> nobody;
        if (reach == Reach::group && geteuid() == 0)
            nobody.emplace();
        auto child = std::make_unique<Child>(
            must(Child::start({.program = "sleep", .args = {"1000"}, .reach = reach})));
        auto tracer =
            must(Child::start({.program = HOSTILE, .args = {"hold", std::to_string(child->pid())}}));
        LineReader lines(tracer.output);
        ASSERT_EQ(must(lines.next(TimeLimit(60s).token())).value_or(""), "held");

        auto started = std::chrono::steady_clock::now();
        std::atomic<bool> ended = false;
        std::thread ending([&] {
            child.reset();
            ended = true;
        });
        EXPECT_TRUE(eventually([&] { return ended.load(); }));
        EXPECT_LT(std::chrono::steady_clock::now() - started, keeper::longest_end + 1s);
        tracer.kill();
        ending.join();
    }
}

TEST(Process, AStopEndsTheRunThoughATracerHoldsTheChildThatEnded) {
    std::stop_source stop;
    std::atomic<std::int64_t> pid = 0;
    std::atomic<bool> returned = false;
    Result<Finished> finished = fail("not yet");
    std::jthread running([&] {
        auto on_line = [&](std::string_view line) { pid = parse_integer(line).value_or(0); };
        finished =
            run_command(shell("echo $$ >&2; exec sleep 1000"), stop.get_token(), {.on_error_line = on_line});
        returned = true;
    });
    ASSERT_TRUE(eventually([&] { return pid != 0; }));
    auto tracer = must(Child::start({.program = HOSTILE, .args = {"hold", std::to_string(pid)}}));
    LineReader lines(tracer.output);
    ASSERT_EQ(must(lines.next(TimeLimit(60s).token())).value_or(""), "held");
    // It has ended, and only its tracer may let us reap it.
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(eventually([&] { return !is_running(pid); }));
    stop.request_stop();
    EXPECT_TRUE(eventually([&] { return returned.load(); }));
    tracer.kill();
    running.join();
    EXPECT_EQ(error_of(finished), "stopped");
}

TEST(Process, LetsGoOfAChildThoughNoThreadCanBeMadeToReapIt) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can count on a user whose processes nothing else starts";
    AsUser alone(65533);
    auto child = std::make_unique<Child>(must(Child::start({.program = "sleep", .args = {"1000"}})));
    auto pid = child->pid();
    auto tracer = must(Child::start({.program = HOSTILE, .args = {"hold", std::to_string(pid)}}));
    LineReader lines(tracer.output);
    ASSERT_EQ(must(lines.next(TimeLimit(60s).token())).value_or(""), "held");
    // Held by its tracer, it can't be reaped at once, and no thread may be started to wait for it.
    rlimit before{};
    getrlimit(RLIMIT_NPROC, &before);
    rlimit none = before;
    none.rlim_cur = 1;
    ASSERT_EQ(setrlimit(RLIMIT_NPROC, &none), 0);
    child.reset();
    setrlimit(RLIMIT_NPROC, &before);
    tracer.kill();
    must(tracer.wait());
    // A later reaping takes it along.
    must(run_command({.program = "true"}, {}));
    EXPECT_TRUE(eventually([&] { return !fs::exists(fmt::format("/proc/{}", pid)); }));
}

} // namespace
} // namespace vesk_core
