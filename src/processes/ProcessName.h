#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorvik {

// The name a process is shown by (its row, its messages, the administrator prompt), from
// what the kernel tells of it, best first:
//   1. the executable's file name, from `executableLink` (the text of /proc/PID/exe; absent
//      when it cannot be read: another user's process, a kernel thread, a zombie); a file
//      removed since the process started keeps its name, an anonymous memory file gives none;
//   2. the command line's first word, from `commandLine` (the raw bytes of /proc/PID/cmdline,
//      words ending in NUL; absent or empty when unreadable or empty): its last path
//      component; for a script, the interpreter as the kernel wrote it from the script's
//      first line. A title the process wrote over its command line ("sshd: user@pts/0")
//      gives its first word when that is what the kernel's short name begins with;
//   3. the kernel's short name `comm`, followed by "…" when it fills all 15 bytes the kernel
//      keeps (it was most likely cut);
//   4. "PID " and the pid.
// Bytes that are not UTF-8 and control characters (a newline in a file name) show as U+FFFD.
std::string processName(std::int32_t pid, std::string_view comm,
                        std::optional<std::string_view> executableLink,
                        std::optional<std::string_view> commandLine);

// How many bytes of a process's short name the kernel keeps.
inline constexpr std::size_t shortNameLength = 15;

}  // namespace zorvik
