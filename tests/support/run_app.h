#pragma once
// The game, run in-process through its own entry, or as the built executable in a child process.
#include "engine/platform/app.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace test_support {

// In-process, with these arguments (the program name is added).

inline int run_game(std::vector<std::string> args) {
    args.insert(args.begin(), "candlelight");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return engine::run_app(static_cast<int>(args.size()), argv.data());
}

// <build>/tests/<test program> -> <build>/apps/candlelight/candlelight
inline std::filesystem::path game_executable() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "apps" / "candlelight" /
           "candlelight";
}

struct Ran {
    int code = -1;       // the exit code, -1 when it did not exit by itself
    std::string output;  // stdout and stderr together
};

// The executable with `args`, its output into dir/output.txt; `drop_env` names variables it must
// not see, `add_env` ("NAME=value") are added.
inline Ran run_executable(const std::filesystem::path& dir, std::vector<std::string> args,
                          const std::vector<std::string>& drop_env = {}, const std::vector<std::string>& add_env = {}) {
    const std::filesystem::path exe = game_executable();
    args.insert(args.begin(), exe.string());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_store;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        bool drop = false;
        for (const auto& d : drop_env) drop = drop || kv.rfind(d + "=", 0) == 0;
        if (!drop) env_store.push_back(kv);
    }
    env_store.insert(env_store.end(), add_env.begin(), add_env.end());
    std::vector<char*> envp;
    for (auto& kv : env_store) envp.push_back(kv.data());
    envp.push_back(nullptr);
    const std::filesystem::path out = dir / "output.txt";

    Ran r;
    pid_t pid = fork();
    if (pid == 0) {
        FILE* f = std::freopen(out.c_str(), "w", stdout);
        if (f) dup2(fileno(stdout), STDERR_FILENO);
        execve(exe.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    r.output = ss.str();
    return r;
}

}  // namespace test_support
