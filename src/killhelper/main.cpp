// zorvik-kill-helper PID STARTTIME NAME
//
// Run by pkexec with administrator rights: sends SIGKILL to PID only if it is still the
// process that started at STARTTIME (clock ticks after boot, as /proc/PID/stat gives it), so
// a pid that passed to another process while the authentication dialog was open is never
// signalled, and only if NAME is that process's name as Zorvik shows it: the authentication
// dialog shows NAME, so no program can have the user authenticate the end of one process
// while naming another. NAME is printable UTF-8 of at most 64 bytes.
// Killed means ended: the helper waits up to a second for the process to exit (a zombie has).
//
// Exit status: 0 killed; 2 gone, or another process holds the pid; 3 the signal failed;
// 4 signalled but still running after a second (a kernel thread ignores SIGKILL);
// 5 the process has another name (nothing signalled); 64 bad arguments. (126 and 127 are
// pkexec's own.)
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/ProcessKill.h"
#include "processes/ProcessName.h"

namespace {

constexpr int killed = 0;
constexpr int notThatProcess = 2;
constexpr int signalFailed = 3;
constexpr int stillRunning = 4;
constexpr int anotherName = 5;
constexpr int badArguments = 64;

// Decimal digits only: no sign, no spaces, no leading '+'.
template <typename T>
bool parseDecimal(std::string_view text, T& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && ptr == text.data() + text.size();
}

// Whether `name` is what Zorvik shows for the pinned process. Zorvik may not have been able
// to read the executable link of another user's process; the name without it counts too.
bool isShownAs(std::string_view name, std::int32_t pid,
               const zorvik::platform::PinnedProcess& process) {
    using zorvik::platform::promptName;
    const std::optional<std::string_view> commandLine =
        process.commandLine ? std::optional<std::string_view>(*process.commandLine) : std::nullopt;
    const std::optional<std::string_view> link =
        process.executableLink ? std::optional<std::string_view>(*process.executableLink)
                               : std::nullopt;
    return name == promptName(zorvik::processName(pid, process.comm, link, commandLine)) ||
           name == promptName(zorvik::processName(pid, process.comm, std::nullopt, commandLine));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return badArguments;
    std::int32_t pid = 0;
    std::uint64_t startTime = 0;
    if (!parseDecimal(argv[1], pid) || !parseDecimal(argv[2], startTime)) return badArguments;
    // The kernel's and the system's first process are never killed.
    if (pid < 2) return badArguments;
    const std::string_view name = argv[3];
    if (name.empty() || zorvik::platform::promptName(name) != name) return badArguments;
    const int error = zorvik::platform::killProcessStartedAtAndWait(
        "/proc", pid, startTime, std::chrono::seconds(1),
        [name, pid](const zorvik::platform::PinnedProcess& process) {
            return isShownAs(name, pid, process);
        });
    if (error == 0) return killed;
    if (error == ETIMEDOUT) return stillRunning;
    if (error == ECANCELED) return anotherName;
    return error == ESRCH ? notThatProcess : signalFailed;
}
