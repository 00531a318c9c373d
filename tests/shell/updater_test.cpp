// What the end-to-end test of an update does not reach: the order of versions, malformed input, permissions.
#include "harness/expect.hpp"
#include "harness/http_server.hpp"
#include "harness/temp_dir.hpp"
#include "harness/unprivileged.hpp"
#include "shell/minisign.hpp"
#include "shell/semantic_version.hpp"
#include "shell/updater.hpp"
#include "support/process.hpp"
#include "support/text.hpp"

namespace vesk_core::shell {
namespace {

TEST(SemanticVersion, OrdersByNumbersAndThenByPreRelease) {
    auto parse = [](std::string_view text) { return must(SemanticVersion::parse(text)); };
    std::vector rising = {"0.0.6",        "0.0.10",      "0.1.0",         "1.0.0-2",
                          "1.0.0-11",     "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                          "1.0.0-rc-1+7", "1.0.0"};
    for (std::size_t index = 1; index < rising.size(); ++index)
        EXPECT_TRUE(parse(rising[index - 1]) < parse(rising[index])) << rising[index];
    EXPECT_TRUE(parse("1.0.0+build-5") == parse("1.0.0"));

    for (const auto* text :
         {"", "1.0", "1.0.0.0", "1.x.0", "1.0.0-", "1.0.0-a b", "1.0.0+", "99999999999999999999.0.0"})
        EXPECT_EQ(error_of(SemanticVersion::parse(text)), in_quotes(text) + " is not a version");
}

// The package "bytes", signed by the stock tool.
class SignedPackage : public testing::Test {
protected:
    SignedPackage() {
        folder.write("package", "bytes");
        minisign({"-G", "-W", "-p", "public", "-s", "secret"});
        minisign({"-S", "-s", "secret", "-m", "package", "-t", "vesk 1.0.0"});
        key = must(run_command({"base64", {"-w0", folder / "public"}}, {})).output;
        signature = must(read_file(folder / "package.minisig"));
    }

    void minisign(std::vector<std::string> args) {
        EXPECT_TRUE(must(run_command({"minisign", std::move(args), {}, folder.path()}, {})).status.success());
    }

    TempDir folder;
    std::string key;
    std::string signature;
};

TEST_F(SignedPackage, IsRefusedAfterAnyChangeToItsSignature) {
    EXPECT_EQ(must(verify_signature("bytes", signature, key)), "vesk 1.0.0");
    EXPECT_EQ(error_of(verify_signature("bytes", signature, "")),
              "this build's public key is not a minisign key");
    for (auto place = signature.find('\n'); place + 1 < signature.size(); ++place) {
        auto changed = signature;
        changed[place] ^= 1;
        EXPECT_FALSE(verify_signature("bytes", changed, key)) << changed;
        EXPECT_FALSE(verify_signature("bytes", signature.substr(0, place), key)) << place;
    }
}

TEST_F(SignedPackage, IsInstalledOnlyWhereTheUserMayWrite) {
    HttpServer server(
        [](const HttpRequest&, HttpConnection& connection) { connection.reply("200 OK", "bytes"); });
    auto program = folder.write("bin/vesk-app", "old");
    auto install = [&] {
        Updater updater{.package = "vesk", .public_key = key};
        return updater.download_and_install({"1.0.0", {}, server.url(), signature}, program, {}, {});
    };
    Unprivileged user(folder.path());
    fs::permissions(program, fs::perms(0750));
    fs::permissions(folder / "bin", fs::perms(0500));
    EXPECT_EQ(error_of(install()), fmt::format("can't write to {}: Permission denied", program.native()));
    EXPECT_EQ(must(read_file(program)), "old");

    fs::permissions(folder / "bin", fs::perms::owner_all);
    must(install());
    EXPECT_EQ(must(read_file(program)), "bytes");
    EXPECT_EQ(fs::status(program).permissions(), fs::perms(0750));
}

} // namespace
} // namespace vesk_core::shell
