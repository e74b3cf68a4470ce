#include "platform/linux/ProcessKill.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <utility>

#include "platform/linux/SysFiles.h"

namespace zorvik::platform {

namespace {

// Closes a descriptor on every path out of the caller, keeping errno.
class FileDescriptor final {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ < 0) return;
        const int saved = errno;
        ::close(fd_);
        errno = saved;
    }
    int get() const { return fd_; }
    void reset(int fd) {
        FileDescriptor old(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

// The text of `procDirectory`/PID/stat of the process now holding `pid`; absent when there
// is none (or it cannot be read).
std::optional<std::string> statText(const std::string& procDirectory, std::int32_t pid) {
    const std::string path = procDirectory + "/" + std::to_string(pid) + "/stat";
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return std::nullopt;
    std::array<char, 4096> buffer;
    std::size_t length = 0;
    while (length < buffer.size()) {
        const ssize_t n = ::read(file.get(), buffer.data() + length, buffer.size() - length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        length += static_cast<std::size_t>(n);
    }
    return std::string(buffer.data(), length);
}

// The start time of the process now holding `pid` in `procDirectory`; absent when there
// is none (or its stat cannot be read).
std::optional<std::uint64_t> currentStartTime(const std::string& procDirectory, std::int32_t pid) {
    const auto text = statText(procDirectory, pid);
    return text ? startTimeFromStat(*text) : std::nullopt;
}

std::optional<std::string> executableLink(const std::string& procDirectory, std::int32_t pid) {
    const std::string path = procDirectory + "/" + std::to_string(pid) + "/exe";
    std::array<char, 4096> buffer;
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0 || static_cast<std::size_t>(n) == buffer.size()) return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

std::optional<std::string> commandLine(const std::string& procDirectory, std::int32_t pid) {
    std::array<char, 4096> buffer;
    const auto text =
        files::readSmall(procDirectory + "/" + std::to_string(pid) + "/cmdline", buffer);
    if (!text) return std::nullopt;
    return std::string(*text);
}

}  // namespace

std::optional<std::uint64_t> startTimeFromStat(std::string_view text) {
    // "pid (comm) state ppid …": the name may hold spaces and parentheses, so the fields
    // are counted from after the last ')', where field 3 (state) begins.
    const auto close = text.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(close + 1);
    constexpr int startTimeField = 22;
    for (int field = 3;; ++field) {
        const auto begin = rest.find_first_not_of(" \n");
        if (begin == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(begin);
        const auto end = std::min(rest.find_first_of(" \n"), rest.size());
        if (field == startTimeField) {
            std::uint64_t value = 0;
            const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + end, value);
            if (ec != std::errc{} || ptr != rest.data() + end) return std::nullopt;
            return value;
        }
        rest.remove_prefix(end);
    }
}

namespace {

// The kill itself; on success `pidfd` holds the signalled process.
int signalProcessStartedAt(const std::string& procDirectory, std::int32_t pid,
                           std::uint64_t startTime, FileDescriptor& pidfd,
                           const PinnedProcessCheck& check = {}) {
    // 0 and negative values would address process groups or every process.
    if (pid < 1) return EINVAL;
    pidfd.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (pidfd.get() < 0) return errno;
    // Read after the pidfd exists: a process with the expected start time held the pid
    // both before the pidfd was opened and now, so the pidfd refers to it, and so does the
    // link read in between.
    PinnedProcess pinned;
    if (check) {
        pinned.executableLink = executableLink(procDirectory, pid);
        pinned.commandLine = commandLine(procDirectory, pid);
    }
    const auto stat = statText(procDirectory, pid);
    const auto current = stat ? startTimeFromStat(*stat) : std::nullopt;
    if (!current || *current != startTime) return ESRCH;
    if (check) {
        auto comm = commFromStat(*stat);
        if (!comm) return ESRCH;
        pinned.comm = std::move(*comm);
        if (!check(pinned)) return ECANCELED;
    }
    if (::syscall(SYS_pidfd_send_signal, pidfd.get(), SIGKILL, nullptr, 0) != 0) return errno;
    return 0;
}

// Whether the process of `pidfd` has exited, waiting up to `wait` for it.
bool exitedWithin(const FileDescriptor& pidfd, std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + wait;
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd entry{pidfd.get(), POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::max<decltype(left)>(left, 0)));
        if (ready > 0) return (entry.revents & (POLLIN | POLLHUP)) != 0;
        if (ready == 0 || errno != EINTR) return false;
    }
}

}  // namespace

int killProcessStartedAt(const std::string& procDirectory, std::int32_t pid,
                         std::uint64_t startTime) {
    FileDescriptor pidfd(-1);
    return signalProcessStartedAt(procDirectory, pid, startTime, pidfd);
}

int killProcessStartedAtAndWait(const std::string& procDirectory, std::int32_t pid,
                                std::uint64_t startTime, std::chrono::milliseconds wait,
                                const PinnedProcessCheck& check) {
    FileDescriptor pidfd(-1);
    if (const int error = signalProcessStartedAt(procDirectory, pid, startTime, pidfd, check))
        return error;
    return exitedWithin(pidfd, wait) ? 0 : ETIMEDOUT;
}

bool processHasEnded(const std::string& procDirectory, std::int32_t pid, std::uint64_t startTime) {
    if (pid < 1) return false;
    const FileDescriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (pidfd.get() < 0) return errno == ESRCH;  // reaped, and no one holds the pid
    // With the pidfd open: another start time means another process, so ours is gone.
    const auto current = currentStartTime(procDirectory, pid);
    if (!current || *current != startTime) return true;
    return exitedWithin(pidfd, std::chrono::milliseconds(0));
}

std::optional<std::string> commFromStat(std::string_view text) {
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    return std::string(text.substr(open + 1, close - open - 1));
}

namespace {

// The length of the well-formed UTF-8 character at the start of `text` and its code point;
// length 0 for a byte that starts none.
std::pair<std::size_t, char32_t> utf8Character(std::string_view text) {
    const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {1, lead};
    const std::size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                               : lead >= 0xe0 && lead <= 0xef ? 3
                               : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                              : 0;
    if (length == 0 || length > text.size()) return {0, 0};
    char32_t point = lead & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xc0) != 0x80) return {0, 0};
        point = (point << 6) | (byte(k) & 0x3f);
    }
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (point < least || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return {0, 0};
    return {length, point};
}

// Controls, and the marks and embeddings that reorder the text around them.
bool unfitForPrompt(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
           c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string promptName(std::string_view name) {
    return shownText(name, promptNameBytes);
}

std::string shownText(std::string_view text, std::size_t limit) {
    std::string shown;
    while (!text.empty()) {
        const auto [length, point] = utf8Character(text);
        std::string_view character = length == 0 ? text.substr(0, 1) : text.substr(0, length);
        text.remove_prefix(character.size());
        if (length == 0 || unfitForPrompt(point)) character = "?";
        if (shown.size() + character.size() > limit) break;
        shown += character;
    }
    return shown;
}

}  // namespace zorvik::platform
