// Running an agent's Python script in Blender, headless, in the home's working folder.
#pragma once

#include "support/files.hpp"
#include "support/tasks.hpp"
#include "support/text.hpp"

namespace vesk_core::blender {

inline constexpr std::chrono::minutes time_limit{10};

struct Job {
    fs::path folder;
    std::string script;
    std::string save_as; // the script's file name in the folder
    OptionalText scene;  // the name of a .blend file there, to open first
    Duration limit = time_limit;
};

struct Ran {
    std::string tail;                 // of what Blender printed
    std::vector<std::string> changed; // relative to the folder, sorted
    std::optional<int> code;          // none unless it exited by itself
    bool timed_out = false;

    std::string report() const;
};

// VESK_BLENDER, or else the first on the PATH.
std::optional<fs::path> find();

// A script that fails or runs out of time is a run like any other, not an error.
Result<Ran> run(const fs::path& program, const Job& job, const std::stop_token& stop = {});

} // namespace vesk_core::blender
