// zorvik-kill-helper PID STARTTIME [NAME]
//
// Run by pkexec with administrator rights: sends SIGKILL to PID only if it is still the
// process that started at STARTTIME (clock ticks after boot, as /proc/PID/stat gives it), so
// a pid that passed to another process while the authentication dialog was open is never
// signalled. NAME is not used here: it lets the authentication dialog say what is killed.
// Killed means ended: the helper waits up to a second for the process to exit (a zombie has).
//
// Exit status: 0 killed; 2 gone, or another process holds the pid; 3 the signal failed;
// 4 signalled but still running after a second (a kernel thread ignores SIGKILL);
// 64 bad arguments. (126 and 127 are pkexec's own.)
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <string_view>

#include "platform/linux/ProcessKill.h"

namespace {

constexpr int killed = 0;
constexpr int notThatProcess = 2;
constexpr int signalFailed = 3;
constexpr int stillRunning = 4;
constexpr int badArguments = 64;

// Decimal digits only: no sign, no spaces, no leading '+'.
template <typename T>
bool parseDecimal(std::string_view text, T& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && ptr == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) return badArguments;
    std::int32_t pid = 0;
    std::uint64_t startTime = 0;
    if (!parseDecimal(argv[1], pid) || !parseDecimal(argv[2], startTime)) return badArguments;
    // The kernel's and the system's first process are never killed.
    if (pid < 2) return badArguments;
    const int error = zorvik::platform::killProcessStartedAtAndWait("/proc", pid, startTime,
                                                                    std::chrono::seconds(1));
    if (error == 0) return killed;
    if (error == ETIMEDOUT) return stillRunning;
    return error == ESRCH ? notThatProcess : signalFailed;
}
