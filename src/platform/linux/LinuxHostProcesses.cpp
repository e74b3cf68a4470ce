#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "platform/linux/LinuxHost.h"
#include "platform/linux/ProcessKill.h"
#include "platform/linux/SysFiles.h"

extern char** environ;

// Process operations on procfs: the table with every process's counters read in one pass
// over one open /proc directory, executable links, spawning helpers, kill.
namespace zorvik::platform {

namespace {

using files::clockNanos;

// Reads a small file relative to `dirFd` into `buffer`. Returns the length read, or -1
// with errno set when it could not be opened or read. procfs hands out a small file whole
// on the first read, so a read that leaves room in the buffer is the end: no second read
// just to see the end of the file.
ssize_t readSmallFile(int dirFd, const char* path, char* buffer, std::size_t capacity) {
    const int fd = ::openat(dirFd, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    std::size_t length = 0;
    while (length < capacity) {
        const ssize_t n = ::read(fd, buffer + length, capacity - length);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        length += static_cast<std::size_t>(n);
        if (n == 0 || length < capacity) break;
    }
    ::close(fd);
    return static_cast<ssize_t>(length);
}

template <typename T>
bool parseNumber(std::string_view text, T& value) {
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc{} && ptr == end && !text.empty();
}

// The whitespace-separated fields of `text`, at most `N`; returns how many were found.
template <std::size_t N>
std::size_t splitFields(std::string_view text, std::array<std::string_view, N>& fields) {
    std::size_t count = 0;
    std::size_t i = 0;
    while (count < N) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n')) ++i;
        if (i >= text.size()) break;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\n') ++i;
        fields[count++] = text.substr(start, i - start);
    }
    return count;
}

struct StatFields {
    std::string comm;
    std::optional<std::uint64_t> cpuTime;  // utime + stime
    std::uint64_t startTime = 0;
    std::int32_t parentPid = 0;
    std::uint64_t residentPages = 0;
    bool kernelThread = false;
};

// PID/stat: "pid (comm) state ppid ...". The name may hold spaces and parentheses, so it
// runs from the first '(' to the last ')'. Fields after it count from 3 (state).
std::optional<StatFields> parseStat(std::string_view text) {
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    StatFields result;
    result.comm = std::string(text.substr(open + 1, close - open - 1));

    std::array<std::string_view, 22> fields;  // fields 3 to 24
    const std::size_t found = splitFields(text.substr(close + 1), fields);
    if (found < 20) return result;
    std::uint64_t utime = 0, stime = 0, start = 0;
    std::int32_t parent = 0;
    // Field 9, the kernel's flags: PF_KTHREAD marks its own threads.
    constexpr std::uint64_t kernelThreadFlag = 0x00200000;
    if (std::uint64_t flags = 0; parseNumber(fields[6], flags))
        result.kernelThread = (flags & kernelThreadFlag) != 0;
    if (parseNumber(fields[1], parent) && parseNumber(fields[11], utime) &&
        parseNumber(fields[12], stime) && parseNumber(fields[19], start)) {
        result.cpuTime = utime + stime;
        result.startTime = start;
        result.parentPid = parent;
        // Field 24, rss; anything odd reads as no memory.
        if (found == fields.size() && !parseNumber(fields[21], result.residentPages))
            result.residentPages = 0;
    }
    return result;
}

// PID/io: "read_bytes: N" and "write_bytes: N" lines, both needed.
std::optional<std::uint64_t> parseIO(std::string_view text) {
    std::optional<std::uint64_t> read, written;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const auto line = text.substr(start, end - start);
        start = end + 1;
        const auto colon = line.find(": ");
        if (colon == std::string_view::npos) continue;
        const auto key = line.substr(0, colon);
        std::uint64_t value = 0;
        if (!parseNumber(line.substr(colon + 2), value)) continue;
        if (key == "read_bytes") read = value;
        if (key == "write_bytes") written = value;
    }
    if (!read || !written) return std::nullopt;
    return *read + *written;
}

// statm: size resident shared ... in pages. Absent when unreadable or malformed.
std::optional<std::uint64_t> parseStatmResident(std::string_view text) {
    std::array<std::string_view, 2> fields;
    std::uint64_t resident = 0;
    if (splitFields(text, fields) != 2 || !parseNumber(fields[1], resident)) return std::nullopt;
    return resident;
}

// One process, read relative to the /proc directory fd: its stat, and its io when
// `withDiskBytes`. Absent when it vanished.
std::optional<ProcessEntry> readProcess(int procFd, const char* pidName, std::int32_t pid,
                                        std::uint64_t pageSize, bool withDiskBytes) {
    char path[64];
    std::array<char, 4096> buffer;

    std::snprintf(path, sizeof path, "%s/stat", pidName);
    const ssize_t statLength = readSmallFile(procFd, path, buffer.data(), buffer.size());
    // The CPU time comes from stat: this is the moment the process's counters were read.
    const std::uint64_t readAt = clockNanos(CLOCK_BOOTTIME);
    if (statLength <= 0) return std::nullopt;
    auto stat = parseStat(std::string_view(buffer.data(), static_cast<std::size_t>(statLength)));
    if (!stat) return std::nullopt;

    ProcessEntry entry;
    entry.pid = pid;
    entry.comm = std::move(stat->comm);
    entry.kernelThread = stat->kernelThread;
    if (!stat->cpuTime) return entry;  // listed, but without counters
    entry.startTime = stat->startTime;
    entry.parentPid = stat->parentPid;

    ProcessUsage usage;
    usage.cpuTime = *stat->cpuTime;
    usage.readAt = readAt;
    // Kernel threads have no memory of their own.
    usage.footprint = stat->residentPages * pageSize;

    // io is readable only by the owner (or root); without it there is no disk rate.
    if (withDiskBytes) {
        std::snprintf(path, sizeof path, "%s/io", pidName);
        const ssize_t ioLength = readSmallFile(procFd, path, buffer.data(), buffer.size());
        if (ioLength > 0)
            usage.diskBytes =
                parseIO(std::string_view(buffer.data(), static_cast<std::size_t>(ioLength)));
    }

    entry.usage = usage;
    return entry;
}

std::uint64_t systemPageSize() {
    static const std::uint64_t pageSize = [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        return size > 0 ? static_cast<std::uint64_t>(size) : 4096;
    }();
    return pageSize;
}

std::optional<std::int32_t> pidFromName(const char* name) {
    std::int32_t pid = 0;
    if (name[0] < '1' || name[0] > '9') return std::nullopt;
    if (!parseNumber(std::string_view(name), pid)) return std::nullopt;
    return pid;
}

int exitStatusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Waits for a child we started; -1 when its status could not be learnt.
int waitForExit(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return exitStatusOf(status);
}

// Starts a program at its absolute path with an argument vector (never a shell, never a
// PATH search). Its stdout goes to `stdoutFd`, or to /dev/null when that is -1; stderr
// always to /dev/null. The child starts with no blocked signals and the default SIGPIPE
// action.
std::optional<pid_t> spawn(const std::string& program, const std::vector<std::string>& arguments,
                           char* const* environment, int stdoutFd) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (::posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
    if (::posix_spawnattr_init(&attributes) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return std::nullopt;
    }
    bool ready = true;
    if (stdoutFd >= 0) {
        ready &= ::posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO) == 0;
    } else {
        ready &= ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY,
                                                    0) == 0;
    }
    ready &=
        ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0;
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    ready &= ::posix_spawnattr_setsigmask(&attributes, &none) == 0;
    ready &= ::posix_spawnattr_setsigdefault(&attributes, &defaults) == 0;
    ready &= ::posix_spawnattr_setflags(&attributes,
                                        POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;

    pid_t child = -1;
    int error = ENOMEM;
    if (ready) {
        error =
            ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environment);
    }
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return std::nullopt;
    return child;
}

}  // namespace

int LinuxHost::procDirectory() {
    if (procFd_ < 0) procFd_ = ::open(at("/proc").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return procFd_;
}

std::optional<std::vector<ProcessEntry>> LinuxHost::processTable(bool withDiskBytes) {
    const int procFd = procDirectory();
    if (procFd < 0) return std::nullopt;
    // A fresh descriptor per listing, so every scan starts at the top of the directory.
    const int listFd = ::openat(procFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return std::nullopt;
    DIR* directory = ::fdopendir(listFd);
    if (!directory) {
        ::close(listFd);
        return std::nullopt;
    }

    std::vector<ProcessEntry> entries;
    entries.reserve(512);
    while (const dirent* item = ::readdir(directory)) {
        const auto pid = pidFromName(item->d_name);
        if (!pid) continue;
        if (auto entry = readProcess(procFd, item->d_name, *pid, systemPageSize(), withDiskBytes))
            entries.push_back(std::move(*entry));
    }
    ::closedir(directory);
    return entries;
}

std::optional<std::uint32_t> LinuxHost::processOwner(std::int32_t pid) {
    const int procFd = procDirectory();
    if (procFd < 0 || pid < 1) return std::nullopt;
    char name[16];
    std::snprintf(name, sizeof name, "%d", static_cast<int>(pid));
    // The process's directory belongs to its effective user.
    struct stat owner {};
    if (::fstatat(procFd, name, &owner, 0) != 0) return std::nullopt;
    return owner.st_uid;
}

std::optional<std::uint64_t> LinuxHost::residentBytes(std::int32_t pid) {
    const int procFd = procDirectory();
    if (procFd < 0 || pid < 1) return std::nullopt;
    char path[32];
    std::snprintf(path, sizeof path, "%d/statm", static_cast<int>(pid));
    std::array<char, 256> buffer;
    const ssize_t length = readSmallFile(procFd, path, buffer.data(), buffer.size());
    if (length <= 0) return std::nullopt;
    const auto pages =
        parseStatmResident(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
    if (!pages) return std::nullopt;
    return *pages * systemPageSize();
}

std::uint64_t LinuxHost::bootTimeNanos() {
    return clockNanos(CLOCK_BOOTTIME);
}

void LinuxHost::sleepFor(std::chrono::nanoseconds duration) {
    if (duration.count() <= 0) return;
    timespec left{static_cast<time_t>(duration.count() / 1'000'000'000),
                  static_cast<long>(duration.count() % 1'000'000'000)};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

std::optional<std::string> LinuxHost::executablePath(std::int32_t pid) {
    const int procFd = procDirectory();
    if (procFd < 0 || pid < 1) return std::nullopt;
    char link[32];
    std::snprintf(link, sizeof link, "%d/exe", static_cast<int>(pid));
    std::array<char, 4097> buffer;
    const ssize_t length = ::readlinkat(procFd, link, buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::optional<std::string> LinuxHost::commandLine(std::int32_t pid) {
    const int procFd = procDirectory();
    if (procFd < 0 || pid < 1) return std::nullopt;
    char path[32];
    std::snprintf(path, sizeof path, "%d/cmdline", static_cast<int>(pid));
    // The first words are all a name needs.
    std::array<char, 4096> buffer;
    const ssize_t length = readSmallFile(procFd, path, buffer.data(), buffer.size());
    if (length < 0) return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

double LinuxHost::tickToNanos() {
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    return 1e9 / static_cast<double>(ticksPerSecond > 0 ? ticksPerSecond : 100);
}

std::int32_t LinuxHost::ownPid() {
    return ::getpid();
}
std::uint32_t LinuxHost::realUid() {
    return ::getuid();
}

std::optional<CommandOutput> LinuxHost::runCommand(
    const std::string& program, const std::vector<std::string>& arguments,
    const std::vector<std::pair<std::string, std::string>>& environmentOverrides,
    std::chrono::nanoseconds timeLimit) {
    const std::uint64_t deadline =
        clockNanos(CLOCK_MONOTONIC) + static_cast<std::uint64_t>(std::max<std::int64_t>(
                                          0, static_cast<std::int64_t>(timeLimit.count())));
    // Milliseconds left until the deadline, rounded up; 0 once it has passed.
    const auto remainingMillis = [deadline]() -> int {
        const std::uint64_t now = clockNanos(CLOCK_MONOTONIC);
        if (now >= deadline) return 0;
        return static_cast<int>(
            std::min<std::uint64_t>((deadline - now + 999'999) / 1'000'000, INT32_MAX));
    };

    // The own environment, with the overrides replacing or adding their variables.
    std::vector<std::string> variables;
    for (char** item = environ; item && *item; ++item) {
        const std::string_view variable(*item);
        const auto name = variable.substr(0, variable.find('='));
        bool overridden = false;
        for (const auto& [key, value] : environmentOverrides) overridden |= key == name;
        if (!overridden) variables.emplace_back(variable);
    }
    for (const auto& [key, value] : environmentOverrides) variables.push_back(key + "=" + value);
    std::vector<char*> envp;
    envp.reserve(variables.size() + 1);
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    // Close-on-exec on both ends, so children started by other threads never hold the
    // write end open (which would keep us from seeing end of file).
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
    const auto child = spawn(at(program), arguments, envp.data(), pipeFds[1]);
    ::close(pipeFds[1]);
    if (!child) {
        ::close(pipeFds[0]);
        return std::nullopt;
    }
    // Past the time limit the child is killed and reaped, and what it wrote is dropped.
    const auto giveUp = [&]() -> std::optional<CommandOutput> {
        ::close(pipeFds[0]);
        ::kill(*child, SIGKILL);
        waitForExit(*child);
        return std::nullopt;
    };

    // Read to the end before waiting, so a full pipe never blocks the child.
    CommandOutput output;
    std::array<char, 65536> buffer;
    for (;;) {
        pollfd ready{pipeFds[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, remainingMillis());
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return giveUp();
        const ssize_t n = ::read(pipeFds[0], buffer.data(), buffer.size());
        if (n > 0) {
            output.standardOutput.append(buffer.data(), static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    // End of output; the exit itself may still take a moment (or never come).
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(*child, &status, WNOHANG);
        if (done == *child) {
            ::close(pipeFds[0]);
            output.exitStatus = exitStatusOf(status);
            return output;
        }
        if (done < 0 && errno != EINTR) {
            ::close(pipeFds[0]);
            output.exitStatus = -1;
            return output;
        }
        if (remainingMillis() == 0) return giveUp();
        const timespec pause{0, 1'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

int LinuxHost::sendKill(std::int32_t pid, std::uint64_t startTime) {
    return killProcessStartedAt(at("/proc"), pid, startTime);
}

bool LinuxHost::hasEnded(std::int32_t pid, std::uint64_t startTime) {
    return processHasEnded(at("/proc"), pid, startTime);
}

std::string LinuxHost::errorText(int errorNumber) {
    char buffer[256];
    // The GNU form returns the text (possibly a static string); the XSI form fills buffer.
    const auto text = [&](auto result) -> const char* {
        if constexpr (std::is_same_v<decltype(result), int>) {
            return result == 0 ? buffer : "Unknown error";
        } else {
            return result;
        }
    };
    return text(::strerror_r(errorNumber, buffer, sizeof buffer));
}

std::optional<int> LinuxHost::runAdministratorKill(std::int32_t pid, std::uint64_t startTime,
                                                   const std::string& name) {
    // The pid is checked here too: a non-positive one would address groups.
    if (pid < 1 || administratorKill_.helper.empty()) return std::nullopt;
    // The helper checks the start time and the name itself after authentication; the name
    // shows in the authentication dialog.
    const std::vector<std::string> arguments = {"--disable-internal-agent",
                                                administratorKill_.helper, std::to_string(pid),
                                                std::to_string(startTime), promptName(name)};
    const auto child = spawn(administratorKill_.pkexec, arguments, environ, -1);
    if (!child) return std::nullopt;
    return waitForExit(*child);
}

}  // namespace zorvik::platform
