#pragma once

#include <chrono>
#include <cstdint>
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

// killProcessStartedAt, then waits up to `wait` for the process to end. Returns 0 only once
// it has ended (a zombie has), ETIMEDOUT when the signal went out and it still runs (a
// kernel thread ignores SIGKILL), else the error of the kill.
int killProcessStartedAtAndWait(const std::string& procDirectory, std::int32_t pid,
                                std::uint64_t startTime, std::chrono::milliseconds wait);

// Whether the process that started at `startTime` has ended: its pidfd reports its exit (a
// zombie has ended), it is gone, or another process holds the pid. Never blocks.
bool processHasEnded(const std::string& procDirectory, std::int32_t pid, std::uint64_t startTime);

}  // namespace zorvik::platform
