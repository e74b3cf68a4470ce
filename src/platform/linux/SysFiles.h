#pragma once

// Small readers for procfs and sysfs files, shared by the Linux host's metric readers.
// Files are read with plain open/read into stack buffers: these run on every tick.

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik::platform::files {

// Reads a small file whole into `buffer`; returns the text, or nothing when unreadable.
template <std::size_t N>
std::optional<std::string_view> readSmall(const std::string& path, std::array<char, N>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::size_t filled = 0;
    bool ok = true;
    while (filled < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return std::string_view(buffer.data(), filled);
}

inline std::string_view trim(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Splits off the next whitespace-separated field; empty when none is left.
inline std::string_view nextField(std::string_view& text) {
    std::size_t begin = 0;
    while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    std::size_t end = begin;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    const auto field = text.substr(begin, end - begin);
    text.remove_prefix(end);
    return field;
}

// A whole field of decimal digits that fits in 64 bits; anything else is nothing.
inline std::optional<std::uint64_t> parseCount(std::string_view field) {
    if (field.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

inline bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

inline bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A clock's reading in nanoseconds.
inline std::uint64_t clockNanos(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ULL +
           static_cast<std::uint64_t>(now.tv_nsec);
}

// Entry names of a directory (without "." and ".."); nothing when it cannot be opened.
// `missing` tells an absent directory apart from an unreadable one.
inline std::optional<std::vector<std::string>> directoryEntries(const std::string& path,
                                                                bool* missing = nullptr) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
        if (missing) *missing = errno == ENOENT || errno == ENOTDIR;
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace zorvik::platform::files
