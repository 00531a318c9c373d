// The runner, around a shell script in Blender's place. official_client.test.js runs the real one.
#include "harness/expect.hpp"
#include "harness/processes.hpp"
#include "harness/temp_dir.hpp"
#include "mcp/blender.hpp"

namespace vesk_core::blender {
namespace {

// The shell program loops over its arguments, which leaves the last one, the script's path, in
// `script`, and then sources that file. A job's script thus runs as shell code in the program's
// own process.
struct Blender : testing::Test {
    TempDir dir;
    fs::path program = dir.write("blender", "#!/bin/sh\nfor script; do :; done\n. \"$script\"\n");
    // The spaces and capitals are deliberate: the script is still accepted, and is saved as
    // Plan.PY.
    Job job{.folder = dir / "work", .save_as = " Plan.PY "};

    Blender() { fs::permissions(program, fs::perms::owner_all); }

    std::string report_of(std::string script) {
        job.script = std::move(script);
        return must(run(program, job)).report();
    }
};

TEST_F(Blender, IsFoundByItsVariableOrOnThePath) {
    ScopedVariable path("PATH", "/nowhere:" + dir.path().native());
    ScopedVariable folder("VESK_BLENDER", dir.path());
    EXPECT_EQ(find(), program);
    // This file is not executable and still wins over the program on the PATH.
    ScopedVariable file("VESK_BLENDER", dir.write("other", ""));
    EXPECT_EQ(find(), dir / "other");
}

TEST_F(Blender, ReportsWhatTheScriptMadeAndPrinted) {
    // Left untouched, so the report must not name it. changed.txt is reported although its time
    // moves back to 1970, so being newer can't be the test.
    dir.write("work/kept.txt", "");
    dir.write("work/changed.txt", "");
    job.scene = dir.write("work/old.blend", "").filename();
    EXPECT_EQ(report_of(R"(mkdir -p a/b/c; touch a/b/seen a/b/c/too-deep a.svg; touch -d @1 changed.txt
                           echo "$@"; echo; printf 'caf\351\n' >&2)"),
              fmt::format("Finished.\nMade or changed: a.svg, a/b/seen, changed.txt\n\n"
                          "Output (the end of it):\n"
                          "-b {0}/old.blend --python-exit-code 1 --python {0}/Plan.PY\ncaf\uFFFD",
                          job.folder.native()));
    // Of 300000 lines the report keeps the last 60, so it begins at 299941.
    EXPECT_THAT(report_of("seq 300000; exit 3"),
                StartsWith("Failed (exit code 3): the script raised an error, or Blender couldn't run it.\n"
                           "No files were made or changed.\n\nOutput (the end of it):\n299941\n"));
    // The script is sourced, so $$ is the program itself and not a child.
    EXPECT_THAT(report_of("kill -9 $$"), StartsWith("Blender was stopped.\n"));
}

TEST_F(Blender, IsKilledWithItsChildrenAtTheTimeLimit) {
    // A busy machine may need longer to get as far as the child, whose number is ours to know only while it
    // runs.
    std::atomic<std::int64_t> child = 0;
    // The line counts only once its newline is there, since the file may be read half written. A
    // number left by an earlier round gives 0, as that process has gone.
    std::jthread watching([&](const std::stop_token& stop) {
        while (!stop.stop_requested() && child == 0) {
            if (auto told = read_file(job.folder / "child").value_or(""); told.ends_with('\n'))
                child = outer_number(told);
            std::this_thread::sleep_for(5ms);
        }
    });
    // The limit goes 100 ms, 200 ms, 400 ms and so on until the child was seen, while the report's
    // text says 10 minutes throughout. `exec` keeps the told number valid for the sleep.
    for (job.limit = 100ms; child == 0; job.limit *= 2)
        ASSERT_THAT(report_of(fmt::format("sh -c '{} > child; exec sleep 600' & wait", tell_own_number)),
                    StartsWith("Stopped after 10 minutes.\n"));
    EXPECT_TRUE(eventually([&] { return !is_running(child); }));
}

TEST_F(Blender, TakesOnlyPlainFileNames) {
    // The last name ends in .py only beyond its NUL; the `s` suffix keeps the bytes after it.
    for (auto name : {""s, ".py"s, "../plan.py"s, "sub\\plan.py"s, "plan.txt"s, "notes.txt\0.py"s}) {
        EXPECT_EQ(error_of(run(program, {.folder = job.folder, .save_as = name})),
                  in_quotes(name) + R"( should be a .py file name in your working folder, like "build.py")");
    }
    job.scene = "house.blend";
    EXPECT_EQ(error_of(run(program, job)), "there's no house.blend in your working folder");
    // None of the refused jobs has left a file behind.
    EXPECT_THAT(must(list_folder(job.folder)), IsEmpty());

    job.scene.reset();
    EXPECT_EQ(error_of(run("/nowhere", job)), "couldn't start Blender (/nowhere): No such file or directory");
}

} // namespace
} // namespace vesk_core::blender
