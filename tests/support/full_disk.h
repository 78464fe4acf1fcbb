#pragma once
// A full disk, as the game meets one: a forked child whose files can grow no further, so every
// write past the limit fails (EFBIG where a full disk says ENOSPC; either way the write is refused
// and SQLite reports it). The child's answer comes back as text.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

namespace test_support {

// Files of this process can grow to `bytes` and no further, until room() (children only: the
// limit is the whole process's).
inline void no_room(rlim_t bytes = 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of the process dying
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
}
inline void room() {
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_FSIZE, &r);
}

// Runs `work` in a forked child with no room on the disk (it may call room() itself), and
// returns what it returned; "child failed" when it did not get that far.
inline std::string on_a_full_disk(const std::function<std::string()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return "child failed";
    pid_t pid = fork();
    if (pid < 0) return "child failed";
    if (pid == 0) {
        close(fds[0]);
        no_room();
        std::string answer = work();
        std::size_t at = 0;
        while (at < answer.size()) {
            ssize_t n = write(fds[1], answer.data() + at, answer.size() - at);
            if (n <= 0) _exit(2);
            at += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string got;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
    return got;
}

}  // namespace test_support
