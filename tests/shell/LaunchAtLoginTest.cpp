#include "shell/LaunchAtLogin.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <system_error>

namespace zorvik {
namespace {

TEST(LaunchAtLogin, ExecArgumentIsQuotedSoNoPathChangesTheCommand) {
    struct Case {
        std::string path;
        std::string expected;
    };
    // Two layers of escaping meet here: the quoting of Exec arguments, then the escaping of
    // strings in a desktop entry. So a quote gets two backslashes in front, and one backslash
    // becomes four. A percent sign is doubled because a single one would begin a field code. A
    // line break becomes a backslash and an n, so the value stays on one line.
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
    // The line breaks on both sides make sure the whole line matches, with nothing before the key
    // or after the closing quote.
    EXPECT_NE(text.find("\nExec=\"/usr/local/bin/zorvik\"\n"), std::string::npos);
    EXPECT_EQ(text.find("Hidden"), std::string::npos);
}

// Gives each test an empty configuration directory, so that switching the entry on or off doesn't
// touch the login items of whoever runs the tests.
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
    // The HOME to put back. A test that changes HOME must save it here first; while this is empty,
    // TearDown leaves HOME alone.
    QByteArray home_;
};

TEST_F(LaunchAtLoginFiles, RegisterWritesAtomicallyAndUnregisterRemoves) {
    EXPECT_FALSE(LaunchAtLogin::isEnabled());
    // The temporary directory has no autostart folder yet, so set() has to create it as well.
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
    // Asking stays quiet where changing throws: an entry that can't exist is simply not enabled.
    EXPECT_FALSE(LaunchAtLogin::isEnabled());
}

TEST_F(LaunchAtLoginFiles, RelativeOrMissingConfigHomeFallsBackToDotConfig) {
    home_ = qgetenv("HOME");
    qputenv("HOME", dir_.path().toUtf8());
    for (const char* value : {"relative/dir", ""}) {
        // The variable is changed between calls and the new value must count, so the path is
        // worked out anew each time. A relative or empty value is treated as if it were not set.
        qputenv("XDG_CONFIG_HOME", value);
        EXPECT_EQ(LaunchAtLogin::entryPath().string(),
                  dir_.filePath(QStringLiteral(".config/autostart/zorvik.desktop")).toStdString());
    }
}

TEST_F(LaunchAtLoginFiles, ADirectoryOrAnEntryTurnedOffReadsAsOff) {
    struct Case {
        const char* text;  // nullptr: a directory in the entry's place
        bool enabled;
    };
    const Case cases[] = {
        {nullptr, false},
        {"[Desktop Entry]\nType=Application\nHidden=true\n", false},
        {"[Desktop Entry]\nHidden = true\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\nHidden=false\n", true},
        {"[Desktop Entry]\nType=Application\n[Other]\nHidden=true\n", true},
    };
    const QString path = dir_.filePath(QStringLiteral("autostart/zorvik.desktop"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "directory");
        QDir(dir_.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(c.text ? dir_.filePath(QStringLiteral("autostart")) : path));
        if (c.text) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.text);
        }
        EXPECT_EQ(LaunchAtLogin::isEnabled(), c.enabled);
    }
    // Turning it on replaces a disabled entry with ours.
    LaunchAtLogin::set(true);
    EXPECT_TRUE(LaunchAtLogin::isEnabled());
}

TEST_F(LaunchAtLoginFiles, NoEntryWithoutAnAbsoluteExistingHome) {
    home_ = qgetenv("HOME");
    qunsetenv("XDG_CONFIG_HOME");
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    const QString missing = dir_.filePath(QStringLiteral("no-such-home"));
    for (const QByteArray& home :
         {QByteArray("relative/home"), QByteArray(""), missing.toUtf8(), QByteArray()}) {
        SCOPED_TRACE(home.isNull() ? "unset" : home.toStdString());
        if (home.isNull()) {
            qunsetenv("HOME");
        } else {
            qputenv("HOME", home);
        }
        EXPECT_TRUE(LaunchAtLogin::entryPath().empty());
        EXPECT_FALSE(LaunchAtLogin::isEnabled());
        EXPECT_THROW(LaunchAtLogin::set(true), std::system_error);
        EXPECT_THROW(LaunchAtLogin::set(false), std::system_error);
        // Nothing was written beside the working directory, no home was made.
        EXPECT_EQ(
            QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{});
    }
    QDir::setCurrent(cwd);
}

TEST(LaunchAtLogin, HomeIsWrittenAsTilde) {
    struct Case {
        const char* path;
        const char* home;
        const char* shown;
    };
    // The home must match whole path parts: /home/ann is not a prefix of /home/anna. A slash at
    // its end makes no difference. A home that is "/", empty or relative is never shortened, so
    // the path is shown in full.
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
    // Empty counts as not set, so the folder is looked for under HOME and shown with the tilde.
    qputenv("XDG_CONFIG_HOME", "");
    EXPECT_EQ(LaunchAtLogin::shownDirectory(), "~/.config/autostart");
    qputenv("XDG_CONFIG_HOME", "/etc/xdg-elsewhere");
    // Outside the home there is nothing to shorten, so the full path is shown.
    EXPECT_EQ(LaunchAtLogin::shownDirectory(), "/etc/xdg-elsewhere/autostart");
}

}  // namespace
}  // namespace zorvik

namespace zorvik {
namespace {

// Another machine's Zorvik: an entry of its own, which starts it with its source's arguments,
// readable by the user alone (the URL may hold credentials); this machine's entry untouched.
TEST_F(LaunchAtLoginFiles, AnotherMachinesZorvikHasItsOwnEntryWithItsArguments) {
    LaunchAtLogin::set(true);
    // From here on set() and isEnabled() work on this file name, and set(true) writes these
    // arguments after the executable. The choice stays until the next useEntry().
    LaunchAtLogin::useEntry("zorvik-m0123.desktop",
                            {"--prometheus", "https://u:p@h:9090/a%20b", "--instance", "w"});
    LaunchAtLogin::set(true);
    const QString path = dir_.filePath(QStringLiteral("autostart/zorvik-m0123.desktop"));
    QFile entry(path);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // The search begins with the quote that closes the executable's path, so the test needn't know
    // that path. Every argument is quoted by itself, and the percent sign in a%20b is doubled as
    // in any Exec argument. The line break at the end shows that nothing follows.
    EXPECT_TRUE(text.contains(
        QStringLiteral("\" \"--prometheus\" \"https://u:p@h:9090/a%%20b\" \"--instance\" \"w\"\n")))
        << text.toStdString();
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    // Removes only the entry now chosen; the check after the next useEntry() shows that the other
    // one is still there.
    LaunchAtLogin::set(false);
    EXPECT_FALSE(QFile::exists(path));
    // Back to the default name and no arguments, both for the check below and for tests that run
    // later in the same process.
    LaunchAtLogin::useEntry("zorvik.desktop", {});
    EXPECT_TRUE(LaunchAtLogin::isEnabled());  // this machine's entry stayed
    LaunchAtLogin::set(false);
}

}  // namespace
}  // namespace zorvik
