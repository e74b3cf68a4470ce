// The answers to Zorvik's offers, kept in one small file of the user's state.
#include "shell/desktop/RememberedAnswers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <fstream>

namespace zorvik {
namespace {

using Answer = RememberedAnswers::Answer;

TEST(RememberedAnswers, ReadsOnlyAWhollyWellFormedText) {
    const struct {
        const char* text;
        Answer gnome;
        Answer plasma;
    } cases[] = {
        {"", Answer::none, Answer::none},
        {"gnome=declined\n", Answer::declined, Answer::none},
        {"gnome=accepted\nplasma=declined\n", Answer::accepted, Answer::declined},
        {"gnome=declined", Answer::declined, Answer::none},  // no final newline
        // Anything not in the form makes the whole file unread: then nothing was asked.
        {"gnome=declined\nplasma=maybe\n", Answer::none, Answer::none},
        {"gnome=declined\n\n", Answer::none, Answer::none},
        {"GNOME=declined\n", Answer::none, Answer::none},
        {"gnome = declined\n", Answer::none, Answer::none},
        {"gnome=declined\r\n", Answer::none, Answer::none},
        {"\xff\xfe=declined\n", Answer::none, Answer::none},
        {"gnome\n", Answer::none, Answer::none},
    };
    for (const auto& c : cases) {
        const auto answers = RememberedAnswers::parse(c.text);
        const auto get = [&](const char* desktop) {
            const auto found = answers.find(desktop);
            return found == answers.end() ? Answer::none : found->second;
        };
        EXPECT_EQ(get("gnome"), c.gnome) << c.text;
        EXPECT_EQ(get("plasma"), c.plasma) << c.text;
    }
}

TEST(RememberedAnswers, RemembersEachDesktopInAPrivateFileMadeWithItsFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path file = dir.filePath("state/zorvik/answers").toStdString();
    RememberedAnswers answers(file);
    EXPECT_EQ(answers.answer("gnome"), Answer::none);
    ASSERT_TRUE(answers.remember("gnome", Answer::declined));
    ASSERT_TRUE(answers.remember("plasma", Answer::accepted));
    EXPECT_EQ(RememberedAnswers(file).answer("gnome"), Answer::declined);
    EXPECT_EQ(RememberedAnswers(file).answer("plasma"), Answer::accepted);
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "gnome=declined\nplasma=accepted\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST(RememberedAnswers, ABrokenFileReadsAsNotAskedAndIsWrittenAfresh) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path file = dir.filePath("answers").toStdString();
    std::ofstream(file) << "gnome=declined\ngarbage";
    RememberedAnswers answers(file);
    EXPECT_EQ(answers.answer("gnome"), Answer::none);
    std::ofstream(file) << std::string(5000, 'a');  // longer than any file of ours
    EXPECT_EQ(answers.answer("gnome"), Answer::none);
    ASSERT_TRUE(answers.remember("plasma", Answer::declined));
    EXPECT_EQ(answers.answer("plasma"), Answer::declined);
    EXPECT_EQ(answers.answer("gnome"), Answer::none);
}

TEST(RememberedAnswers, NothingIsWrittenWithoutAPlaceOrForAStrangeName) {
    RememberedAnswers nowhere{std::filesystem::path()};
    EXPECT_FALSE(nowhere.remember("gnome", Answer::declined));
    EXPECT_EQ(nowhere.answer("gnome"), Answer::none);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RememberedAnswers answers(dir.filePath("answers").toStdString());
    EXPECT_FALSE(answers.remember("gnome\nplasma=accepted", Answer::declined));
    EXPECT_FALSE(answers.remember("", Answer::declined));
    EXPECT_EQ(answers.answer("plasma"), Answer::none);
}

TEST(RememberedAnswers, LivesUnderTheStateHome) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const bool stateSet = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    const QByteArray home = qgetenv("HOME");
    qputenv("XDG_STATE_HOME", dir.path().toUtf8());
    EXPECT_EQ(RememberedAnswers::defaultFile(),
              std::filesystem::path(dir.path().toStdString()) / "zorvik" / "answers");
    qputenv("XDG_STATE_HOME", "relative/place");
    qputenv("HOME", dir.path().toUtf8());
    EXPECT_EQ(RememberedAnswers::defaultFile(),
              std::filesystem::path(dir.path().toStdString()) / ".local/state/zorvik/answers");
    if (stateSet) {
        qputenv("XDG_STATE_HOME", saved);
    } else {
        qunsetenv("XDG_STATE_HOME");
    }
    qputenv("HOME", home);
}

}  // namespace
}  // namespace zorvik
