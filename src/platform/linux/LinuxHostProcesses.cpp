#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "platform/linux/LinuxHost.h"

extern char** environ;

// Process operations on procfs: the table with every process's counters read in one pass
// over one open /proc directory, executable links, spawning helpers, kill.
namespace zorvik::platform {

namespace {

// Reads a small file relative to `dirFd` into `buffer`. Returns the length read, or -1
// with errno set when it could not be opened or read.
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
        if (n == 0) break;
        length += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return static_cast<ssize_t>(length);
}

bool vanished(int error) {
    return error == ENOENT || error == ESRCH;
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

    std::array<std::string_view, 20> fields;  // fields 3 to 22
    if (splitFields(text.substr(close + 1), fields) < fields.size()) return result;
    std::uint64_t utime = 0, stime = 0, start = 0;
    if (parseNumber(fields[11], utime) && parseNumber(fields[12], stime) &&
        parseNumber(fields[19], start)) {
        result.cpuTime = utime + stime;
        result.startTime = start;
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

// One process, read relative to the /proc directory fd. Absent when it vanished.
std::optional<ProcessEntry> readProcess(int procFd, const char* pidName, std::int32_t pid,
                                        std::uint64_t pageSize) {
    struct stat owner {};
    if (::fstatat(procFd, pidName, &owner, 0) != 0) return std::nullopt;

    char path[64];
    std::array<char, 4096> buffer;

    std::snprintf(path, sizeof path, "%s/stat", pidName);
    const ssize_t statLength = readSmallFile(procFd, path, buffer.data(), buffer.size());
    if (statLength <= 0) return std::nullopt;
    auto stat = parseStat(std::string_view(buffer.data(), static_cast<std::size_t>(statLength)));
    if (!stat) return std::nullopt;

    ProcessEntry entry;
    entry.pid = pid;
    entry.comm = std::move(stat->comm);
    entry.uid = owner.st_uid;
    if (!stat->cpuTime) return entry;  // listed, but without counters
    entry.startTime = stat->startTime;

    ProcessUsage usage;
    usage.cpuTime = *stat->cpuTime;

    // statm: size resident shared ... in pages. Kernel threads have no memory of their own.
    std::snprintf(path, sizeof path, "%s/statm", pidName);
    const ssize_t statmLength = readSmallFile(procFd, path, buffer.data(), buffer.size());
    if (statmLength < 0 && vanished(errno)) return std::nullopt;
    if (statmLength > 0) {
        std::array<std::string_view, 2> fields;
        std::uint64_t resident = 0;
        if (splitFields(std::string_view(buffer.data(), static_cast<std::size_t>(statmLength)),
                        fields) == 2 &&
            parseNumber(fields[1], resident))
            usage.footprint = resident * pageSize;
    }

    // io is readable only by the owner (or root); without it there is no disk rate.
    std::snprintf(path, sizeof path, "%s/io", pidName);
    const ssize_t ioLength = readSmallFile(procFd, path, buffer.data(), buffer.size());
    if (ioLength > 0)
        usage.diskBytes =
            parseIO(std::string_view(buffer.data(), static_cast<std::size_t>(ioLength)));

    entry.usage = usage;
    return entry;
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

// Starts a program with an argument vector (never a shell). Its stdout goes to
// `stdoutFd`, or to /dev/null when that is -1; stderr always to /dev/null. The child starts
// with no blocked signals and the default SIGPIPE action.
std::optional<pid_t> spawn(const std::string& program, bool searchPath,
                           const std::vector<std::string>& arguments, char* const* environment,
                           int stdoutFd) {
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
        error = searchPath ? ::posix_spawnp(&child, program.c_str(), &actions, &attributes,
                                            argv.data(), environment)
                           : ::posix_spawn(&child, program.c_str(), &actions, &attributes,
                                           argv.data(), environment);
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

std::optional<std::vector<ProcessEntry>> LinuxHost::processTable() {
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

    static const std::uint64_t pageSize = [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        return size > 0 ? static_cast<std::uint64_t>(size) : 4096;
    }();

    std::vector<ProcessEntry> entries;
    entries.reserve(512);
    while (const dirent* item = ::readdir(directory)) {
        const auto pid = pidFromName(item->d_name);
        if (!pid) continue;
        if (auto entry = readProcess(procFd, item->d_name, *pid, pageSize))
            entries.push_back(std::move(*entry));
    }
    ::closedir(directory);
    return entries;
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
    const std::vector<std::pair<std::string, std::string>>& environmentOverrides) {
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
    const auto child = spawn(program, false, arguments, envp.data(), pipeFds[1]);
    ::close(pipeFds[1]);
    if (!child) {
        ::close(pipeFds[0]);
        return std::nullopt;
    }

    // Read to the end before waiting, so a full pipe never blocks the child.
    CommandOutput output;
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer.data(), buffer.size());
        if (n > 0) {
            output.standardOutput.append(buffer.data(), static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipeFds[0]);
    output.exitStatus = waitForExit(*child);
    return output;
}

int LinuxHost::sendKill(std::int32_t pid) {
    // 0 and negative values address process groups or every process: never sent.
    if (pid < 1) return EINVAL;
    return ::kill(pid, SIGKILL) == 0 ? 0 : errno;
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

std::optional<int> LinuxHost::runAdministratorKill(std::int32_t pid) {
    // The pid is the only variable argument; a non-positive one would address groups.
    if (pid < 1) return std::nullopt;
    const std::vector<std::string> arguments = {"--disable-internal-agent", "/bin/kill", "-9",
                                                std::to_string(pid)};
    const auto child = spawn("pkexec", true, arguments, environ, -1);
    if (!child) return std::nullopt;
    return waitForExit(*child);
}

}  // namespace zorvik::platform
