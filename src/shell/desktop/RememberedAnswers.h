#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace zorvik {

// What a person answered when Zorvik offered to put its title into a desktop's panel, one
// answer per desktop ("gnome", "plasma", …), so that each desktop is asked once. Kept in
// $XDG_STATE_HOME/zorvik/answers (~/.local/state/zorvik/answers), one "desktop=answer" line
// each, written whole or not at all. A file that is missing, too long or not wholly in that
// form holds no answers: then every desktop reads as not asked yet.
class RememberedAnswers final {
  public:
    enum class Answer { none, accepted, declined };

    // `file` empty: there is no place for the file (no home); nothing is remembered.
    explicit RememberedAnswers(std::filesystem::path file = defaultFile());
    static std::filesystem::path defaultFile();

    // Read from the file each time.
    Answer answer(std::string_view desktop) const;
    // False when the file could not be written.
    bool remember(std::string_view desktop, Answer answer);

    // The answers a file's text holds (none for a text not wholly well formed), and back.
    static std::map<std::string, Answer, std::less<>> parse(std::string_view text);
    static std::string text(const std::map<std::string, Answer, std::less<>>& answers);

  private:
    std::filesystem::path file_;
};

}  // namespace zorvik
