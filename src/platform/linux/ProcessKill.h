#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The kill bound to one process: shared by the application and its privileged helper, so
// both make the same check. Standard library and Linux system calls only.
namespace zorvik::platform {

// The start time (clock ticks after boot, field 22) from the text of /proc/PID/stat;
// absent when the text is malformed.
std::optional<std::uint64_t> startTimeFromStat(std::string_view text);

// Sends SIGKILL to `pid` only if it is the process that started at `startTime`. A pidfd
// is opened first and pins the process; the start time is then read from
// `procDirectory`/PID/stat, so a match proves the pidfd holds that very process, and the
// signal goes through the pidfd. Returns 0 on success, else an errno value: ESRCH when the
// process is gone or another process holds the pid (nothing is signalled), EINVAL for a
// pid below 1, EPERM when the signal is not permitted.
int killProcessStartedAt(const std::string& procDirectory, std::int32_t pid,
                         std::uint64_t startTime);

// What is read of the process about to be signalled, while its pidfd pins it: the text of
// its executable link (absent when unreadable) and its short command name from its stat.
struct PinnedProcess {
    std::optional<std::string> executableLink;
    std::optional<std::string> commandLine;  // its first 4096 bytes, as /proc/PID/cmdline holds
    std::string comm;
};
// Whether the pinned process is the one to signal.
using PinnedProcessCheck = std::function<bool(const PinnedProcess&)>;

// killProcessStartedAt, then waits up to `wait` for the process to end. Returns 0 only once
// it has ended (a zombie has), ETIMEDOUT when the signal went out and it still runs (a
// kernel thread ignores SIGKILL), else the error of the kill. With a `check`, the process is
// signalled only when the check accepts it (after the start time matched); ECANCELED when
// it does not.
int killProcessStartedAtAndWait(const std::string& procDirectory, std::int32_t pid,
                                std::uint64_t startTime, std::chrono::milliseconds wait,
                                const PinnedProcessCheck& check = {});

// The short command name in the text of /proc/PID/stat: between the first '(' and the last
// ')' (it may hold both); absent when the text is malformed.
std::optional<std::string> commFromStat(std::string_view text);

// A process name as the administrator prompt may show it: controls, characters that reorder
// the text around them and bytes that are not UTF-8 turned into "?", at most promptNameBytes
// bytes, whole characters only. The helper takes only names that this leaves unchanged.
inline constexpr std::size_t promptNameBytes = 64;
std::string promptName(std::string_view name);

// Outside text as Zorvik may show it: cleaned as promptName does, at most `limit` bytes.
std::string shownText(std::string_view text, std::size_t limit);

// Whether the process that started at `startTime` has ended: its pidfd reports its exit (a
// zombie has ended), it is gone, or another process holds the pid. Never blocks.
bool processHasEnded(const std::string& procDirectory, std::int32_t pid, std::uint64_t startTime);

}  // namespace zorvik::platform
