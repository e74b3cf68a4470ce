#include "processes/ProcessName.h"

#include "processes/ProcessText.h"

namespace zorvik {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";
constexpr std::string_view ellipsis = "\xE2\x80\xA6";
constexpr std::string_view deletedSuffix = " (deleted)";

// The bytes as text that reads on one line: UTF-8 repaired, control characters replaced.
std::string shown(std::string_view bytes) {
    const std::string text = repairedUTF8(bytes);
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            out.append(replacementCharacter);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// `bytes` without a UTF-8 sequence that the kernel's cut left incomplete at its end.
std::string_view withoutCutSequence(std::string_view bytes) {
    std::size_t start = bytes.size();
    // Back over at most three continuation bytes to the lead byte of the last sequence.
    while (start > 0 && bytes.size() - start < 4 &&
           (static_cast<unsigned char>(bytes[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0) return bytes;
    const auto lead = static_cast<unsigned char>(bytes[start - 1]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::size_t present = bytes.size() - (start - 1);
    if (lead >= 0xC0 && present < length) bytes.remove_suffix(present);
    return bytes;
}

std::string fromExecutable(std::string_view link) {
    if (link.starts_with("/memfd:")) return {};
    if (link.ends_with(deletedSuffix)) link.remove_suffix(deletedSuffix.size());
    if (link.empty()) return {};
    return lastPathComponent(link);
}

std::string fromCommandLine(std::string_view commandLine, std::string_view comm) {
    const std::string_view first = commandLine.substr(0, commandLine.find('\0'));
    if (first.empty()) return {};
    std::string name = lastPathComponent(first);
    if (comm.empty() || name.starts_with(comm)) return name;
    // A title written over the command line: its first word, when the kernel's name agrees.
    if (const auto space = first.find(' '); space != std::string_view::npos && space > 0) {
        std::string word = lastPathComponent(first.substr(0, space));
        if (word.size() > 1 && word.back() == ':') word.pop_back();
        if (word.starts_with(comm)) return word;
    }
    return name;
}

}  // namespace

std::string processName(std::int32_t pid, std::string_view comm,
                        std::optional<std::string_view> executableLink,
                        std::optional<std::string_view> commandLine) {
    if (executableLink) {
        if (const auto name = fromExecutable(*executableLink); !name.empty()) return shown(name);
    }
    if (commandLine) {
        if (const auto name = fromCommandLine(*commandLine, comm); !name.empty())
            return shown(name);
    }
    if (!comm.empty()) {
        if (comm.size() < shortNameLength) return shown(comm);
        std::string name = shown(withoutCutSequence(comm));
        name.append(ellipsis);
        return name;
    }
    return "PID " + std::to_string(pid);
}

}  // namespace zorvik
