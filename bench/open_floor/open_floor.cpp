// The least an open process panel must do, as a program of its own: every 2 s it lists /proc
// and reads each process's stat once (open, read, close), the least that gives every
// process's CPU time; every 15 s it runs ps as the panel does and reads its output to the
// end. Runs until killed. bench/floor_ratio.sh measures the panel beside it.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

extern char** environ;

namespace {

std::uint64_t nowNanos() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(ts.tv_nsec);
}

// Every process's stat, one read each; the bytes read.
std::size_t statPass() {
    DIR* proc = ::opendir("/proc");
    if (!proc) return 0;
    const int procFd = ::dirfd(proc);
    std::size_t total = 0;
    char path[sizeof(dirent::d_name) + 8];
    char buffer[4096];
    while (const dirent* item = ::readdir(proc)) {
        if (item->d_name[0] < '1' || item->d_name[0] > '9') continue;
        std::snprintf(path, sizeof path, "%s/stat", item->d_name);
        const int fd = ::openat(procFd, path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) total += static_cast<std::size_t>(n);
        ::close(fd);
    }
    ::closedir(proc);
    return total;
}

// One ps run with the panel's arguments and LC_ALL=C, its output read to the end.
std::size_t psRun() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return 0;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char program[] = "/bin/ps";
    char options[] = "-axwwo";
    char columns[] = "pid=,%cpu=,rss=,exe=";
    char* argv[] = {program, options, columns, nullptr};
    char locale[] = "LC_ALL=C";
    char* envp[] = {locale, nullptr};
    pid_t child = -1;
    const int error = ::posix_spawn(&child, program, &actions, nullptr, argv, envp);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::size_t total = 0;
    if (error == 0) {
        char buffer[65536];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            total += static_cast<std::size_t>(n);
        ::waitpid(child, nullptr, 0);
    }
    ::close(fds[0]);
    return total;
}

}  // namespace

int main() {
    constexpr std::uint64_t scanInterval = 2'000'000'000;
    constexpr std::uint64_t psInterval = 15'000'000'000;
    std::uint64_t nextPS = nowNanos();
    volatile std::size_t sink = 0;
    for (;;) {
        const std::uint64_t start = nowNanos();
        if (start >= nextPS) {
            sink = sink + psRun();
            nextPS = start + psInterval;
        }
        sink = sink + statPass();
        const std::uint64_t wake = start + scanInterval;
        const timespec until{static_cast<time_t>(wake / 1'000'000'000),
                             static_cast<long>(wake % 1'000'000'000)};
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
    }
}
