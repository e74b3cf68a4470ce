#include "shell/desktop/RememberedAnswers.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "shell/desktop/UserFiles.h"

namespace zorvik {

namespace {

// A few desktops' answers take a few dozen bytes: a larger file is not ours.
constexpr std::size_t maxFileSize = 4096;

bool isDesktopName(std::string_view name) {
    if (name.empty() || name.size() > 32) return false;
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    }
    return true;
}

}  // namespace

RememberedAnswers::RememberedAnswers(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path RememberedAnswers::defaultFile() {
    const auto base = UserFiles::baseDirectory("XDG_STATE_HOME", ".local/state");
    if (base.empty()) return {};
    return base / "zorvik" / "answers";
}

std::map<std::string, RememberedAnswers::Answer, std::less<>> RememberedAnswers::parse(
    std::string_view text) {
    std::map<std::string, Answer, std::less<>> answers;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) return {};
        const std::string_view desktop = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (!isDesktopName(desktop)) return {};
        if (value == "accepted") {
            answers[std::string(desktop)] = Answer::accepted;
        } else if (value == "declined") {
            answers[std::string(desktop)] = Answer::declined;
        } else {
            return {};
        }
    }
    return answers;
}

std::string RememberedAnswers::text(const std::map<std::string, Answer, std::less<>>& answers) {
    std::string text;
    for (const auto& [desktop, answer] : answers) {
        if (answer == Answer::none) continue;
        text += desktop + (answer == Answer::accepted ? "=accepted\n" : "=declined\n");
    }
    return text;
}

namespace {

std::map<std::string, RememberedAnswers::Answer, std::less<>> readAnswers(
    const std::filesystem::path& file) {
    if (file.empty()) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string text(maxFileSize + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    const auto size = static_cast<std::size_t>(in.gcount());
    if (size > maxFileSize) return {};
    text.resize(size);
    return RememberedAnswers::parse(text);
}

}  // namespace

RememberedAnswers::Answer RememberedAnswers::answer(std::string_view desktop) const {
    const auto answers = readAnswers(file_);
    const auto found = answers.find(desktop);
    return found == answers.end() ? Answer::none : found->second;
}

bool RememberedAnswers::remember(std::string_view desktop, Answer answer) {
    if (file_.empty() || !isDesktopName(desktop)) return false;
    auto answers = readAnswers(file_);
    answers[std::string(desktop)] = answer;
    try {
        UserFiles::writeAtomically(file_, text(answers), 0600);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

}  // namespace zorvik
