/*
 * Checks the desktop entry that starts the program at login: its text, its place on disk, and when
 * an entry found there counts as on. entryText and execArgument build the text, set writes or
 * removes the file at entryPath, and isEnabled judges what lies there. The place follows from
 * XDG_CONFIG_HOME and HOME, so the fixture points the first at a temporary directory, and a test
 * that changes HOME saves the old value for TearDown. The entry's name and arguments are shared
 * static state set through useEntry, so the test that changes them must put them back.
 */
#include "shell/desktop/LaunchAtLogin.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <system_error>

namespace zorvik {
namespace {

// Two layers of escaping apply. Inside the quotes a dollar sign, backquote, quote or backslash
// gets a backslash, and then each backslash is doubled, as in every string value of a desktop
// entry. So $ becomes \\$ and one backslash becomes four. A percent sign is doubled because a
// single one starts a field code such as %u, and a line break turns into \n so that it cannot
// begin a new key.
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
    // Searching backwards from position 0 can match just at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    // The line breaks on both sides make this match a whole line and not a part of another value.
    EXPECT_NE(text.find("\nExec=\"/usr/local/bin/zorvik\"\n"), std::string::npos);
    EXPECT_EQ(text.find("Hidden"), std::string::npos);
}

class LaunchAtLoginFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Keeps the tests away from the real autostart folder of whoever runs them.
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
    }
    void TearDown() override {
        qunsetenv("XDG_CONFIG_HOME");
        if (!home_.isEmpty()) qputenv("HOME", home_);
    }
    QTemporaryDir dir_;
    // The HOME to restore, filled by a test before it changes that variable. Empty means there is
    // nothing to put back.
    QByteArray home_;
};

// The directory starts out empty, so set(true) has to create the autostart folder as well as the
// entry.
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
    // Asking is no error where writing is: isEnabled answers false on the path that made set
    // throw.
    EXPECT_FALSE(LaunchAtLogin::isEnabled());
}

// A relative or empty XDG_CONFIG_HOME counts as not set, so both values give the same path under
// HOME.
TEST_F(LaunchAtLoginFiles, RelativeOrMissingConfigHomeFallsBackToDotConfig) {
    home_ = qgetenv("HOME");
    qputenv("HOME", dir_.path().toUtf8());
    for (const char* value : {"relative/dir", ""}) {
        qputenv("XDG_CONFIG_HOME", value);
        EXPECT_EQ(LaunchAtLogin::entryPath().string(),
                  dir_.filePath(QStringLiteral(".config/autostart/zorvik.desktop")).toStdString());
    }
}

// An entry is ours when it is a regular file whose [Desktop Entry] group has an Exec line that
// runs a program named zorvik. The directory and arguments do not matter, so "/usr/bin/zorvik --x
// %u" passes, while "zorvikish" and "/opt/zorvik/other" do not. Hidden=true or
// X-GNOME-Autostart-enabled=false turns it off, but not from within another group.
TEST_F(LaunchAtLoginFiles, OnOnlyForOurOwnEntry) {
    enum class Kind { file, directory, linkToEntry, linkToOtherFile };
    struct Case {
        Kind kind;
        std::string text;
        bool enabled;
    };
    const std::string ours = LaunchAtLogin::entryText("/usr/bin/zorvik");
    const Case cases[] = {
        {Kind::file, ours, true},
        {Kind::file, LaunchAtLogin::entryText("/opt/my apps/$x \"q\" 100%/zorvik"), true},
        {Kind::directory, "", false},
        {Kind::file, "", false},  // an empty file
        {Kind::linkToEntry, ours, false},
        {Kind::linkToOtherFile, ours, false},
        {Kind::file, "[Desktop Entry]\nExec=zorvik\nType=Application\nHidden=true\n", false},
        {Kind::file, "[Desktop Entry]\nExec=zorvik\nHidden = true\n", false},
        {Kind::file, "[Desktop Entry]\nExec=zorvik\nX-GNOME-Autostart-enabled=false\n", false},
        {Kind::file, "[Desktop Entry]\nX-GNOME-Autostart-enabled=true\nHidden=false\nExec=zorvik\n",
         true},
        {Kind::file, "[Desktop Entry]\nExec=zorvik\n[Other]\nHidden=true\n", true},
        {Kind::file, "[Desktop Entry]\nExec=/usr/bin/zorvik --x %u\n", true},
        {Kind::file, "[Desktop Entry]\nType=Application\nName=Zorvik\n", false},  // no Exec
        {Kind::file, "[Desktop Entry]\nExec=/usr/bin/other\n", false},
        {Kind::file, "[Desktop Entry]\nExec=/usr/bin/zorvikish\n", false},
        {Kind::file, "[Desktop Entry]\nExec=\"/opt/zorvik/other\"\n", false},
        {Kind::file, "[Desktop Entry]\nExec=\"/usr/bin/zorvik\n", false},  // unclosed quote
        {Kind::file, "[Other]\nExec=zorvik\n", false},
        {Kind::file, "not a desktop entry at all", false},
    };
    const QString path = dir_.filePath(QStringLiteral("autostart/zorvik.desktop"));
    const QString elsewhere = dir_.filePath(QStringLiteral("elsewhere.desktop"));
    for (const auto& c : cases) {
        // Names the row in a failure message, since all rows share the assertion at the end of the
        // loop.
        SCOPED_TRACE(c.text + " kind " + std::to_string(static_cast<int>(c.kind)));
        // Each row starts from nothing. This deletes the temporary directory itself too, and
        // mkpath on the next line makes it again along with the autostart folder.
        QDir(dir_.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("autostart"))));
        // A failed assertion in here leaves just the lambda, not the test.
        const auto write = [&](const QString& file) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.text.data(), static_cast<qint64>(c.text.size()));
        };
        switch (c.kind) {
            case Kind::file:
                write(path);
                break;
            case Kind::directory:
                ASSERT_TRUE(QDir().mkpath(path));
                break;
            case Kind::linkToEntry:  // our own text, but not a file of ours
                write(elsewhere);
                ASSERT_TRUE(QFile::link(elsewhere, path));
                break;
            case Kind::linkToOtherFile:
                // The link can be made whether or not its target exists, and the expected answer
                // is the same in both cases.
                ASSERT_TRUE(QFile::link(QStringLiteral("/etc/hostname"), path));
                break;
        }
        EXPECT_EQ(LaunchAtLogin::isEnabled(), c.enabled);
    }
    // Turning it on replaces whatever was there (a link too) with our entry.
    LaunchAtLogin::set(true);
    EXPECT_TRUE(LaunchAtLogin::isEnabled());
    // A link would mean that the text had been written through it into somebody else's file.
    EXPECT_FALSE(QFileInfo(path).isSymLink());
}

TEST_F(LaunchAtLoginFiles, NoEntryWithoutAnAbsoluteExistingHome) {
    home_ = qgetenv("HOME");
    qunsetenv("XDG_CONFIG_HOME");
    const QString cwd = QDir::currentPath();
    // A relative home would resolve against the working directory. Moving into the empty temporary
    // directory makes a folder created by mistake show up in the listing below.
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    const QString missing = dir_.filePath(QStringLiteral("no-such-home"));
    // Three homes that cannot be used: a relative one, an empty one, and an absolute one that does
    // not exist.
    for (const QByteArray& home : {QByteArray("relative/home"), QByteArray(""), missing.toUtf8()}) {
        SCOPED_TRACE(home.toStdString());
        qputenv("HOME", home);
        // An empty path is how entryPath says that there is no place for an entry.
        EXPECT_TRUE(LaunchAtLogin::entryPath().empty());
        EXPECT_FALSE(LaunchAtLogin::isEnabled());
        EXPECT_THROW(LaunchAtLogin::set(true), std::system_error);
        // Turning off throws here as well, unlike the removal of an absent entry from a known
        // folder, which succeeds.
        EXPECT_THROW(LaunchAtLogin::set(false), std::system_error);
        // The error line still names a folder the user can find.
        EXPECT_EQ(LaunchAtLogin::shownDirectory(), "~/.config/autostart");
        // Nothing was written beside the working directory, no home was made.
        EXPECT_EQ(
            QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{});
    }
    // Leaves the temporary directory before the fixture deletes it.
    QDir::setCurrent(cwd);
}

// An unset HOME differs from an empty one: unset falls back to the user database, while empty
// yields no entry at all. This test just asks for paths, so nothing is written to the real home.
TEST_F(LaunchAtLoginFiles, WithHomeUnsetTheAccountsHomeIsUsed) {
    home_ = qgetenv("HOME");
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("HOME");
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    // Copied at once, because getpwuid returns storage that a later lookup may overwrite.
    const std::string home = account->pw_dir;
    ASSERT_TRUE(std::filesystem::is_directory(home)) << home;
    EXPECT_EQ(LaunchAtLogin::entryPath(),
              std::filesystem::path(home) / ".config/autostart/zorvik.desktop");
    // The error line names that real folder, never «».
    EXPECT_EQ(LaunchAtLogin::shownDirectory(), "~/.config/autostart");
    AutostartLoginItem item;
    EXPECT_EQ(item.folder(), "~/.config/autostart");
}

// The home has to match whole path components, so a longer folder name that merely begins the same
// way stays written out. A slash at the end of the home makes no difference. A home that is "/",
// empty or relative shortens nothing.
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
    // A folder outside the home has no short form and is shown in full.
    qputenv("XDG_CONFIG_HOME", "/etc/xdg-elsewhere");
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
    // From here on the static calls act on this second entry, until useEntry is called again
    // below.
    LaunchAtLogin::useEntry("zorvik-m0123.desktop",
                            {"--prometheus", "https://u:p@h:9090/a%20b", "--instance", "w"});
    LaunchAtLogin::set(true);
    const QString path = dir_.filePath(QStringLiteral("autostart/zorvik-m0123.desktop"));
    QFile entry(path);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // Begins with the quote that closes the program's path, as that path depends on where the test
    // runs. Each argument is quoted by itself, and %20 in the URL becomes %%20 so that it is not
    // read as a field code.
    EXPECT_TRUE(text.contains(
        QStringLiteral("\" \"--prometheus\" \"https://u:p@h:9090/a%%20b\" \"--instance\" \"w\"\n")))
        << text.toStdString();
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    LaunchAtLogin::set(false);
    EXPECT_FALSE(QFile::exists(path));
    // Later tests in the same process would otherwise work on the other machine's entry.
    LaunchAtLogin::useEntry("zorvik.desktop", {});
    EXPECT_TRUE(LaunchAtLogin::isEnabled());  // this machine's entry stayed
    LaunchAtLogin::set(false);
}

}  // namespace
}  // namespace zorvik
