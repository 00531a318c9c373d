/*
 * Checks how a package spec is resolved, how a package's start script is found, and how Node.js
 * and an agent package are installed into a private folder. The installation tests run against a
 * local HTTP server and a shell script that stands in for both Node.js and npm, so real processes,
 * archives and folders are involved but no outside network. The fixture packs that script into an
 * archive, serves it and hands its checksum to the runtime under test. A test then picks npm's
 * behaviour through the version in the spec, such as x@slow.
 */
#include "agents/runtime.hpp"
#include "harness/expect.hpp"
#include "harness/http_server.hpp"
#include "harness/processes.hpp"
#include "harness/temp_dir.hpp"
#include "support/glib.hpp"
#include "support/process.hpp"

#include <future>

namespace vesk_core::runtime {
namespace {

// The two adapters have a pinned version that applies when none is given, and an empty version
// after the last @ counts as none. A given version or range is kept as it stands, and a package
// without a pin falls back to latest.
TEST(Packages, AVersionIsGivenPinnedOrTheLatest) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"@agentclientprotocol/claude-agent-acp", "@agentclientprotocol/claude-agent-acp 0.85.1"},
        {"@agentclientprotocol/codex-acp@", "@agentclientprotocol/codex-acp 2.1.1"},
        {"@agentclientprotocol/codex-acp@^3.1", "@agentclientprotocol/codex-acp ^3.1"},
        {"@scope/x", "@scope/x latest"},
        {"x@1", "x 1"},
    };
    for (const auto& [spec, expected] : cases) {
        auto package = must(resolve(spec));
        EXPECT_EQ(package.name + ' ' + package.version, expected);
    }
}

// Name and version end up both as an npm argument and in a folder name, as the installation test
// below shows. So a spec that could climb out of the folder, pass as an option or point npm at
// another source has to be refused before either use.
TEST(Packages, PathsAndOptionsAreRefused) {
    for (auto spec : {"", "@", "..", "../x", "/x", "a/b", "@a/../b", "@a/..", "--global", "x@../../y",
                      "x@1/..", "x@..", "x@file:y", "x@npm:y@1"})
        EXPECT_THAT(error_of(resolve(spec)), HasSubstr("isn't the name of an npm package")) << spec;
}

// A manifest's bin may be a string or an object. In an object the entry called after the package
// without its scope wins, here "tool" for @a/tool. A single entry is taken whatever its name, but
// two entries without that name are ambiguous and give no program.
TEST(Packages, TheStartScriptIsTheOneThatTheManifestNames) {
    TempDir folder;
    auto script = folder.write("cli.js", "").native();
    const std::pair<std::string_view, std::string> cases[] = {
        {R"("cli.js")", script},
        {R"({"other":"x.js","tool":"cli.js"})", script},
        {R"({"other":"cli.js"})", script},
        {R"({"a":"cli.js","b":"cli.js"})", "@a/tool has no program to run"},
        {"7", "@a/tool has no program to run"},
        {R"("x.js")", "@a/tool's program is missing: " + (folder / "x.js").native()},
    };
    for (const auto& [bin, expected] : cases) {
        // The row's text goes in as raw JSON, which lets a row hold a string, an object or a bare
        // 7.
        folder.write("package.json", fmt::format(R"({{"bin":{}}})", bin));
        auto found = bin_script(folder.path(), "@a/tool");
        EXPECT_EQ(found ? found->native() : found.error(), expected);
    }
}

// Plays Node.js and npm. The package's version says how npm behaves.
constexpr std::string_view working_node = R"(#!/bin/sh
[ "$1" = --version ] && echo v24.21.0 && exit
prefix=$8 name=${9%@*}
mkdir -p "$prefix/node_modules/$name" "$npm_config_cache"
echo "$*" >"$prefix/arguments"
case ${9##*@} in
silent) exit 1 ;;
noisy) head -c 200000 /dev/zero | tr '\0' '\377'; seq 12 | sed G >&2; exit 1 ;;
slow) mkdir "$prefix/../../tried" && echo $$ >"$prefix/../../tried/pid" && sleep 1000 ;;
esac
cd "$prefix/node_modules/$name" && echo '{"bin":"cli.js"}' >package.json && touch cli.js
)";

struct PrivateRuntime : testing::Test {
    // A runtime whose archive holds this as its Node.js.
    Runtime offering(std::string_view node) {
        // tar records the file's mode, so the script must be executable before it is packed.
        fs::permissions(folder.write("node-v24.21.0-linux-x64/bin/node", node), fs::perms::owner_all);
        auto bytes =
            must(run_command({"tar", {"-cz", "node-v24.21.0-linux-x64"}, {}, folder.path()}, {})).output;
        *archive.lock() = bytes;
        // The digest is taken from the very bytes that are served, so a runtime from here passes
        // the checksum test whatever the script does.
        auto digest =
            take_string(g_compute_checksum_for_string(G_CHECKSUM_SHA256, bytes.data(), bytes.size()));
        return Runtime(paths, {server.url("/node"), digest});
    }

    Result<> install(const Runtime& runtime, std::string_view spec, const std::stop_token& stop = {}) {
        return runtime.install(
            spec, [&](auto text) { progress.lock()->emplace_back(text); }, stop);
    }

    std::vector<std::string> names_in(const fs::path& inner) {
        std::vector<std::string> names;
        for (const auto& path : must(list_folder(folder / inner)))
            names.push_back(path.filename());
        return names;
    }

    // A path other than the three named ones gets a body that goes on until the client hangs up.
    // It has no Content-Length, so the client can't refuse it by its announced size.
    void serve(const HttpRequest& request, HttpConnection& client) {
        if (request.path == "/node")
            return client.reply("200 OK", archive.copy());
        if (request.path == "/missing")
            return client.reply("404 Not Found", "");
        if (request.path == "/stalled") {
            client.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(27, 'x'));
            return client.hang();
        }
        client.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        for (std::string piece(1 << 20, 'x'); client.send(piece);) {
        }
    }

    TempDir folder;
    Paths paths{folder.path(), folder.path()};
    Guarded<std::string> archive;
    Guarded<std::vector<std::string>> progress;
    // Declared last and so destroyed first: its handler reads the archive, which must still exist
    // while a request is being served.
    HttpServer server{[this](const HttpRequest& request, HttpConnection& client) { serve(request, client); }};
};

TEST_F(PrivateRuntime, InstallsNodeOnceAndKeepsOneVersionOfEachThing) {
    // Leftovers of an earlier state. The partial download, the old Node.js and the old version of
    // @a/b have to go, while nodejs and @a+b-extra@0 merely start alike and must survive.
    for (auto name : {"node.partial", "node-v20.0.0", "nodejs", "packages/@a+b@0", "packages/@a+b-extra@0"})
        folder.write(fs::path("runtime") / name / "left", "");
    auto runtime = offering(working_node);
    must(install(runtime, "@a/b"));
    must(install(runtime, "@a/b"));

    auto home = folder / "runtime/packages/@a+b@latest";
    EXPECT_EQ(must(runtime.command("@a/b")).script, home / "node_modules/@a/b/cli.js");
    EXPECT_EQ(must(read_file(home / ".vesk-installed")), "@a/b@latest\n");
    // The script reads its arguments by position: $8 is the folder after --prefix and $9 the spec.
    // Changing npm's options here means renumbering them in the script too.
    EXPECT_EQ(must(read_file(home / "arguments")),
              fmt::format("{} install --no-audit --no-fund --no-update-notifier --loglevel=error --prefix {} "
                          "@a/b@latest\n",
                          runtime.npm_cli().native(), home.native()));
    EXPECT_THAT(names_in("runtime"), ElementsAre("node-v24.21.0", "nodejs", "packages"));
    EXPECT_THAT(names_in("runtime/packages"), ElementsAre("@a+b-extra@0", "@a+b@latest"));
    // Two installations ran, yet the progress of one is listed: the second found its work done and
    // reported nothing.
    EXPECT_THAT(progress.copy(), ElementsAre("Downloading Node.js…", "Downloading Node.js… 100%",
                                             "Unpacking…", StartsWith("Downloading the agent")));
}

TEST_F(PrivateRuntime, RefusesABadDownload) {
    // Called only to fill the archive. The runtimes below get an address but not this archive's
    // digest, so even the intact download from /node is refused.
    offering(working_node);
    const std::pair<std::string_view, std::string> cases[] = {
        {"/node", "the Node.js download was damaged or not genuine (SHA-256 "},
        {"/missing", "couldn't download Node.js (404 Not Found); check your internet connection"},
        {"/endless", "couldn't download Node.js (the download is far bigger than Node.js)"},
    };
    for (const auto& [path, error] : cases) {
        EXPECT_THAT(error_of(install(Runtime(paths, {server.url(path)}), "x")), StartsWith(error));
        EXPECT_THAT(names_in("runtime/node.partial"), IsEmpty());
    }
}

// The checksum matches in these cases, so what is refused is the program itself: a wrong version,
// a failure without output, and an interpreter that doesn't exist. Nothing may stay behind, or a
// later start could take it for a usable Node.js.
TEST_F(PrivateRuntime, ANodeThatDoesNotRunIsNotKept) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"#!/bin/sh\necho v18.0.0", "v18.0.0"},
        {"#!/bin/sh\nexit 1", "no version"},
        {"#!/no/loader", "No such file or directory"},
    };
    for (const auto& [node, why] : cases) {
        EXPECT_EQ(error_of(install(offering(node), "x")), fmt::format("Node.js doesn't run: {}", why));
        EXPECT_THAT(names_in("runtime"), IsEmpty());
    }
}

TEST_F(PrivateRuntime, SaysWhatNpmSaidWhenItFails) {
    auto runtime = offering(working_node);
    EXPECT_EQ(error_of(install(runtime, "x@silent")), "couldn't install x: npm failed");
    // The script first writes 200000 bytes of 0xFF to its output, more than a pipe usually holds,
    // so npm would block if nobody read them. The message comes from the errors instead: of twelve
    // double-spaced numbers the last eight remain, without the blank lines.
    EXPECT_EQ(error_of(install(runtime, "x@noisy")), "couldn't install x: 5\n6\n7\n8\n9\n10\n11\n12");
    // The script had already made the package's folder when it failed, so a folder alone must not
    // count as installed.
    EXPECT_EQ(error_of(runtime.command("x@noisy")), "x isn't installed");
}

TEST_F(PrivateRuntime, AStoppedDownloadEndsWhereItIs) {
    std::stop_source source;
    // The server sends 27 of 100 bytes and then hangs. That is reported as 20%, and only the stop
    // asked for at that moment can end the download.
    auto stop_part_way = [&](std::string_view text) { text.ends_with("… 20%") && source.request_stop(); };
    EXPECT_FALSE(Runtime(paths, {server.url("/stalled")}).install("x", stop_part_way, source.get_token()));
    must(install(offering(working_node), "x"));
}

TEST_F(PrivateRuntime, AStoppedInstallKillsNpmAndLetsTheNextOneIn) {
    auto runtime = offering(working_node);
    std::jthread first([&](const std::stop_token& stop) { EXPECT_FALSE(install(runtime, "x@slow", stop)); });
    std::optional<std::int64_t> npm;
    ASSERT_TRUE(eventually([&] {
        // The file exists for a moment before its number is in it. Empty text parses to nothing,
        // and the check is repeated.
        npm = parse_integer(trim(read_file(folder / "runtime/tried/pid").value_or("")));
        return npm.has_value();
    }));
    // The first installation is still running, so this one can only wait its turn, and its time
    // limit has to reach it there.
    EXPECT_EQ(error_of(install(runtime, "y", TimeLimit(20ms).token())), "stopped");

    // Succeeds although the version is slow: the script sleeps only if it can create the "tried"
    // folder, which the first run has already done.
    auto second = std::async(std::launch::async, [&] { return install(runtime, "x@slow"); });
    EXPECT_FALSE(runtime.installed("x@slow"));
    first.request_stop();
    must(second.get());
    EXPECT_FALSE(is_running(*npm));
    EXPECT_TRUE(runtime.installed("x@slow"));
    // Node.js was downloaded by the first installation and outlived its stop, so the later one
    // didn't fetch it again.
    EXPECT_EQ(server.requests().size(), 1);
}

} // namespace
} // namespace vesk_core::runtime
