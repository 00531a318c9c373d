/*
 * Runs small scripts in the place of the user's login shell and checks how the PATH they report is
 * merged into the process's own. A probe passed to the shell prints its PATH, and the folders from
 * it go ahead of those already there.
 */
#include "app/login_shell.hpp"
#include "harness/expect.hpp"
#include "harness/processes.hpp"
#include "harness/temp_dir.hpp"

namespace vesk_app_lib {
namespace {

// The PATH after adoption from a shell that runs `script`, in which $4 is the probe.
OptionalText adopted(std::string_view script, const OptionalText& before, Duration patience = 60s) {
    // The script sets a PATH of its own because it inherits the one under test, in which ordinary
    // programs can't be found. The result is read before the scoped variables are put back.
    TempDir folder;
    auto program = folder.write("shell", fmt::format("#!/bin/sh\nPATH=/usr/bin:/bin\n{}\n", script));
    fs::permissions(program, fs::perms::owner_all);
    ScopedVariable shell("SHELL", program), path("PATH", before);
    adopt_shell_path(patience);
    return environment_variable("PATH");
}

TEST(LoginShell, PutsTheShellsFoldersFirst) {
    struct Case {
        std::string_view script;
        OptionalText before, after;
    };
    // In the second row the shell's :/a::/a:/a/ yields /a and /a/, and /c::/c: adds /c: empty and
    // repeated folders go, but a trailing slash makes a different one. With no marker or an empty
    // answer, PATH stays untouched, even its repeats.
    for (const auto& [script, before, after] : std::initializer_list<Case>{
             {R"([ "$1 $2 $3" = "-l -i -c" ] && PATH=/a:/b eval "$4")", "/b:/c", "/a:/b:/c"},
             {R"(echo hello; PATH=:/a::/a:/a/; eval "$4"; echo bye; exit 3)", "/c::/c:", "/a:/a/:/c"},
             {R"(PATH=/a; eval "$4")", std::nullopt, "/a"},
             {"printf __VESK_PATH__/a", "/c", "/a:/c"},
             {"echo no marker", "/c::/c", "/c::/c"},
             {R"(PATH=; eval "$4")", "/c::/c", "/c::/c"},
         })
        EXPECT_EQ(adopted(script, before), after) << script;
}

TEST(LoginShell, IsNotHeldUpByStartUpFiles) {
    // A background process keeps the shell's output open, so waiting for that output to end would
    // take as long as the sleep does.
    for (std::string nuisance : {"head -c 5000000 /dev/zero", "sleep 1000 &", "setsid sleep 5 &",
                                 "read answer", "read answer < /dev/tty"})
        EXPECT_EQ(adopted(nuisance + "\nPATH=/a; eval \"$4\"", "/c"), "/a:/c") << nuisance;
}

TEST(LoginShell, GivesUpOnAShellThatHangsOrIsMissing) {
    // The answer is printed before the hang, but a shell that outlasts its patience isn't
    // believed.
    EXPECT_EQ(adopted(R"(eval "$4"; sleep 1000)", "/c", 100ms), "/c");

    ScopedVariable shell("SHELL", "/no/such/shell"), path("PATH", "/c");
    adopt_shell_path();
    EXPECT_EQ(environment_variable("PATH"), "/c");
}

TEST(LoginShell, AsksShWhenNoShellIsNamed) {
    TempDir home;
    home.write(".profile", "PATH=/from/profile");
    // An empty SHELL counts as none. A login sh reads .profile from HOME, which is how the folder
    // gets in.
    ScopedVariable shell("SHELL", ""), folder("HOME", home.path()), path("PATH", "/c");
    adopt_shell_path(60s);
    EXPECT_EQ(environment_variable("PATH"), "/from/profile:/c");
}

} // namespace
} // namespace vesk_app_lib
