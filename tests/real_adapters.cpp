// The two steps of scripts/check-adapters, on the agents of the data folder's agents.json:
//
//     real_adapters install FOLDER ARCHIVE SHA256
//     real_adapters probe FOLDER
#include "agents/acp/probe.hpp"
#include "agents/settings.hpp"
#include "harness/http_server.hpp"

using namespace vesk_core;

namespace {

Result<> install(const Paths& paths, const fs::path& archive, std::string sha256) {
    auto bytes = TRY(read_file(archive));
    HttpServer server([&](const HttpRequest&, HttpConnection& client) { client.reply("200 OK", bytes); });
    runtime::Runtime runtime(paths, {server.url("/"), std::move(sha256)});
    for (const auto& entry : TRY(agents::AgentsFile::load_or_init(paths.agents_file())).enabled()) {
        auto progress = [&](std::string_view text) { fmt::print("{}: {}\n", entry.name, text); };
        TRY(runtime.install(entry.package.value_or(""), progress, {}));
    }
    return {};
}

std::string describe(const acp::AuthMethod& method) {
    return fmt::format("{} ({})", method.id,
                       method.api_key ? "API key"
                       : method.login ? "terminal"
                                      : "protocol");
}

Result<> probe(const Paths& paths) {
    const std::map<std::string, std::string> expected{
        {"claude", "claude-ai-login (terminal), console-login (terminal)"},
        {"codex", "api-key (API key), chat-gpt (protocol)"},
    };
    for (const auto& entry : TRY(agents::AgentsFile::load_or_init(paths.agents_file())).enabled()) {
        auto found = acp::probe(TRY(entry.agent_command(runtime::Runtime(paths))), paths.data, {});
        std::vector<std::string> methods;
        std::ranges::transform(found.auth_methods, std::back_inserter(methods), describe);
        fmt::print("{}: works {}, signed out {}, offers {}\n", found.agent.value_or(entry.name), found.works,
                   found.signed_out, join(methods, ", "));
        if (!found.works || !found.signed_out || join(methods, ", ") != expected.at(entry.id))
            return Failure(found.error.value_or("that is not what this version should answer"));
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Paths paths{args.at(1), args.at(1)};
    auto done = args[0] == "install" ? install(paths, args.at(2), args.at(3)) : probe(paths);
    if (!done)
        warn("{}", done.error());
    return done ? 0 : 1;
}
