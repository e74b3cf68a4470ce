#include "shell/LaunchAtLogin.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <system_error>

namespace zorvik {
namespace {

TEST(LaunchAtLogin, ExecArgumentIsQuotedSoNoPathChangesTheCommand) {
    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"/usr/bin/zorvik", R"("/usr/bin/zorvik")"},
        {"/opt/my apps/zorvik", R"("/opt/my apps/zorvik")"},
        {"/tmp/a\"b", R"("/tmp/a\\"b")"},
        {"/tmp/$(rm -rf ~)/`x`", R"("/tmp/\\$(rm -rf ~)/\\`x\\`")"},
        {"/tmp/back\\slash", R"("/tmp/back\\\\slash")"},
        {"/tmp/100%/zorvik", R"("/tmp/100%%/zorvik")"},
        {"/tmp/line\nbreak", R"("/tmp/line\nbreak")"},
    };
    for (const auto& c : cases) EXPECT_EQ(LaunchAtLogin::execArgument(c.path), c.expected);
}

TEST(LaunchAtLogin, EntryNamesTheExecutable) {
    const std::string text = LaunchAtLogin::entryText("/usr/local/bin/zorvik");
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=\"/usr/local/bin/zorvik\"\n"), std::string::npos);
    EXPECT_EQ(text.find("Hidden"), std::string::npos);
}

class LaunchAtLoginFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
    }
    void TearDown() override {
        qunsetenv("XDG_CONFIG_HOME");
        if (!home_.isEmpty()) qputenv("HOME", home_);
    }
    QTemporaryDir dir_;
    QByteArray home_;
};

TEST_F(LaunchAtLoginFiles, RegisterWritesAtomicallyAndUnregisterRemoves) {
    EXPECT_FALSE(LaunchAtLogin::isEnabled());
    LaunchAtLogin::set(true);
    const QString path = dir_.filePath(QStringLiteral("autostart/zorvik.desktop"));
    EXPECT_EQ(LaunchAtLogin::entryPath().string(), path.toStdString());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(LaunchAtLogin::isEnabled());
    // Only the entry is left behind: no temporary files.
    EXPECT_EQ(QDir(dir_.filePath(QStringLiteral("autostart")))
                  .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("zorvik.desktop")});
    LaunchAtLogin::set(true);  // again: still one entry, still enabled
    EXPECT_TRUE(LaunchAtLogin::isEnabled());
    LaunchAtLogin::set(false);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(LaunchAtLogin::isEnabled());
    EXPECT_NO_THROW(LaunchAtLogin::set(false));  // removing an absent entry succeeds
}

TEST_F(LaunchAtLoginFiles, FailureIsRaisedAsSystemError) {
    // XDG_CONFIG_HOME is a file: no autostart directory can exist under it, even for root.
    QFile blocker(dir_.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_CONFIG_HOME", blocker.fileName().toUtf8());
    EXPECT_THROW(LaunchAtLogin::set(true), std::system_error);
    EXPECT_FALSE(LaunchAtLogin::isEnabled());
}

TEST_F(LaunchAtLoginFiles, RelativeOrMissingConfigHomeFallsBackToDotConfig) {
    home_ = qgetenv("HOME");
    qputenv("HOME", dir_.path().toUtf8());
    for (const char* value : {"relative/dir", ""}) {
        qputenv("XDG_CONFIG_HOME", value);
        EXPECT_EQ(LaunchAtLogin::entryPath().string(),
                  dir_.filePath(QStringLiteral(".config/autostart/zorvik.desktop")).toStdString());
    }
}

TEST(LaunchAtLogin, HomeIsWrittenAsTilde) {
    struct Case {
        const char* path;
        const char* home;
        const char* shown;
    };
    const Case cases[] = {
        {"/home/ann/.config/autostart", "/home/ann", "~/.config/autostart"},
        {"/home/ann/.config/autostart", "/home/ann/", "~/.config/autostart"},
        {"/home/ann", "/home/ann", "~"},
        {"/home/anna/.config/autostart", "/home/ann", "/home/anna/.config/autostart"},
        {"/srv/config/autostart", "/home/ann", "/srv/config/autostart"},
        {"/.config/autostart", "/", "/.config/autostart"},
        {"/x/autostart", "", "/x/autostart"},
        {"/x/autostart", "relative", "/x/autostart"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LaunchAtLogin::withTilde(c.path, c.home), c.shown) << c.path << " " << c.home;
    }
}

TEST_F(LaunchAtLoginFiles, ShownDirectoryIsTheAutostartFolderUnderHome) {
    home_ = qgetenv("HOME");
    qputenv("HOME", dir_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", "");
    EXPECT_EQ(LaunchAtLogin::shownDirectory(), "~/.config/autostart");
    qputenv("XDG_CONFIG_HOME", "/etc/xdg-elsewhere");
    EXPECT_EQ(LaunchAtLogin::shownDirectory(), "/etc/xdg-elsewhere/autostart");
}

}  // namespace
}  // namespace zorvik
