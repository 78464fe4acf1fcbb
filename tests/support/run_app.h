#pragma once
// The game's own entry, run in-process with these arguments (the program name is added).
#include "engine/platform/app.h"

#include <string>
#include <utility>
#include <vector>

namespace test_support {

inline int run_game(std::vector<std::string> args) {
    args.insert(args.begin(), "candlelight");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return engine::run_app(static_cast<int>(args.size()), argv.data());
}

}  // namespace test_support
