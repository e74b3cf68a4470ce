#include "processes/PSSnapshot.h"

#include <array>
#include <charconv>
#include <limits>
#include <optional>

#include "processes/ProcessText.h"

namespace zorvik {

namespace {

struct Fields {
    std::array<std::string_view, 3> columns;
    std::size_t count = 0;
    std::string_view rest;  // everything after the space that ended the third column
};

// Space-separated columns; after the third, the rest of the line is one field, unchanged.
Fields splitLine(std::string_view line) {
    Fields fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] != ' ') continue;
        if (i > start) {
            fields.columns[fields.count++] = line.substr(start, i - start);
            if (fields.count == 3) {
                if (i + 1 < line.size()) fields.rest = line.substr(i + 1);
                return fields;
            }
        }
        start = i + 1;
    }
    return fields;
}

template <typename T>
std::optional<T> parseWhole(std::string_view text) {
    T value{};
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end || text.empty()) return std::nullopt;
    return value;
}

std::optional<std::int32_t> parsePid(std::string_view text) {
    // An explicit plus sign is allowed; from_chars only takes a minus.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
    }
    return parseWhole<std::int32_t>(text);
}

}  // namespace

PSSnapshot parsePSOutput(std::string_view bytes) {
    const std::string text = repairedUTF8(bytes);
    const std::string_view output = text;
    PSSnapshot entries;
    entries.reserve(700);
    std::size_t lineStart = 0;
    while (lineStart < output.size()) {
        auto lineEnd = output.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = output.size();
        const auto line = output.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (line.empty()) continue;

        const auto fields = splitLine(line);
        if (fields.count < 3) continue;
        const auto pid = parsePid(fields.columns[0]);
        const auto cpu = parseWhole<double>(fields.columns[1]);
        const auto kib = parseWhole<std::uint64_t>(fields.columns[2]);
        // No process has a pid below 1; such a line is not a process of the table.
        if (!pid || *pid < 1 || !cpu || !kib) continue;
        // A resident size that would not fit in bytes is not a real figure.
        if (*kib > std::numeric_limits<std::uint64_t>::max() / 1024) continue;

        std::string_view path = fields.rest;
        if (path == "-") path = {};
        entries.insert_or_assign(*pid, PSEntry{*cpu, *kib * 1024, std::string(pathOnDisk(path))});
    }
    return entries;
}

}  // namespace zorvik
