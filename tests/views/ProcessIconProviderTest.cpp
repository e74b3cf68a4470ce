#include "views/ProcessIconProvider.h"
#include "views/Toolkit.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QImage>
#include <QPainter>
// The cache's size in use, exported by Qt for its own tests.
#define Q_TEST_QPIXMAPCACHE
#include <QPixmapCache>
#include <filesystem>
#include <fstream>

namespace zorvik {
namespace {

namespace fs = std::filesystem;

ProcInfo process(std::int32_t pid, std::string name, std::optional<std::string> path) {
    ProcInfo p;
    p.pid = pid;
    p.name = std::move(name);
    p.path = std::move(path);
    return p;
}

struct LocationCase {
    const char* path;
    const char* location;
};

class IconLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(IconLocation, OutermostBundleElseThePath) {
    EXPECT_EQ(ProcessIconProvider::iconLocation(GetParam().path), GetParam().location);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IconLocation,
    ::testing::Values(
        LocationCase{"/Applications/Foo.app/Contents/MacOS/Foo", "/Applications/Foo.app"},
        LocationCase{"/Applications/Foo.app/Contents/Frameworks/Bar.app/Contents/MacOS/Bar",
                     "/Applications/Foo.app"},
        LocationCase{"/usr/sbin/daemon", "/usr/sbin/daemon"},
        LocationCase{"/Applications/Foo.APP/Contents/MacOS/Foo",
                     "/Applications/Foo.APP/Contents/MacOS/Foo"},
        LocationCase{"//opt//Tool.app//bin/tool", "/opt/Tool.app"}, LocationCase{"/", "/"},
        LocationCase{"relative/X.app/y", "/relative/X.app"}));

struct ExecCase {
    const char* exec;
    const char* program;
};

class ExecProgram : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecProgram, FirstArgumentUnquoted) {
    EXPECT_EQ(ProcessIconProvider::execProgram(GetParam().exec), GetParam().program);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExecProgram,
    ::testing::Values(ExecCase{"firefox-esr %u", "firefox-esr"},
                      ExecCase{"/usr/bin/gimp-2.10 %U", "/usr/bin/gimp-2.10"},
                      ExecCase{"\"/opt/My App/run\" --new-window", "/opt/My App/run"},
                      ExecCase{"env GDK_BACKEND=x11 LANG=C /opt/tool/bin/tool %f",
                               "/opt/tool/bin/tool"},
                      ExecCase{"\"/opt/say \\\"hi\\\"/run\" x", "/opt/say \"hi\"/run"},
                      // \\s is a space before the quoting rule applies, so it separates.
                      ExecCase{"/opt/with\\sspace/app", "/opt/with"}, ExecCase{"  ", ""},
                      ExecCase{"env", ""}));

TEST(DesktopEntry, ReadsIconAndProgramsOfTheMainGroupOnly) {
    const auto entry = ProcessIconProvider::parseDesktopEntry(
        "[Desktop Entry]\nType=Application\nName=Editor\nIcon[de]=other\nIcon = editor-icon\n"
        "Exec=/usr/bin/editor %F\nTryExec=editor\n\n[Desktop Action new]\nExec=/usr/bin/other\n"
        "Icon=wrong\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->icon, "editor-icon");
    EXPECT_EQ(entry->programs, (std::vector<std::string>{"/usr/bin/editor", "editor"}));
}

TEST(DesktopEntry, RejectsUnusableEntries) {
    const char* cases[] = {
        "[Desktop Entry]\nType=Application\nExec=/usr/bin/x\nHidden=true\nIcon=x\n",
        "[Desktop Entry]\nType=Link\nExec=/usr/bin/x\nIcon=x\n",
        "[Desktop Entry]\nType=Application\nExec=/usr/bin/x\n",             // no icon
        "[Desktop Entry]\nType=Application\nIcon=x\nExec=sh -c \"foo\"\n",  // only a shell
        "Exec=/usr/bin/x\nIcon=x\n",                                        // no group
        "",
    };
    for (const char* text : cases)
        EXPECT_FALSE(ProcessIconProvider::parseDesktopEntry(text)) << text;
}

// A data directory with desktop entries and icon files, made for one test.
class IconLookup : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("zorvik-icons-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "share/applications/sub");
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "opt/editor");
        write(root_ / "opt/editor/editor-bin", "#!/bin/true\n");
        fs::create_symlink(root_ / "opt/editor/editor-bin", root_ / "bin/editor");
        bluePng_ = (root_ / "blue.png").string();
        redPng_ = (root_ / "red.png").string();
        solid(Qt::blue).save(QString::fromStdString(bluePng_));
        solid(Qt::red).save(QString::fromStdString(redPng_));
    }
    void TearDown() override { fs::remove_all(root_); }

    static QImage solid(QColor color) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(color);
        return image;
    }
    static void write(const fs::path& file, const std::string& text) {
        std::ofstream(file) << text;
    }
    static QColor centre(const QIcon& icon) {
        return icon.pixmap(16, 16).toImage().pixelColor(8, 8);
    }
    ProcessIconProvider provider() {
        return ProcessIconProvider({(root_ / "share").string()}, [this] {
            ++gearCalls_;
            QPixmap gear(16, 16);
            gear.fill(Qt::green);
            return QIcon(gear);
        });
    }

    fs::path root_;
    std::string bluePng_;
    std::string redPng_;
    int gearCalls_ = 0;
};

TEST_F(IconLookup, DesktopEntryNamingTheExecutableThroughALink) {
    write(root_ / "share/applications/sub/editor.desktop",
          "[Desktop Entry]\nType=Application\nExec=\"" + (root_ / "bin/editor").string() +
              "\" %F\nIcon=" + bluePng_ + "\n");
    auto icons = provider();
    // The kernel reports the resolved executable, not the link the entry names.
    const ProcInfo p = process(10, "editor-bin", (root_ / "opt/editor/editor-bin").string());
    EXPECT_EQ(centre(icons.icon(p)), QColor(Qt::blue));
    EXPECT_EQ(icons.fetchCount(), 1u);
    EXPECT_EQ(gearCalls_, 0);
}

TEST_F(IconLookup, FirstDataDirectoryWinsAndUnknownExecutablesFallBack) {
    write(root_ / "share/applications/a.desktop",
          "[Desktop Entry]\nType=Application\nExec=/usr/bin/tool\nIcon=" + redPng_ + "\n");
    write(root_ / "share/applications/b.desktop",
          "[Desktop Entry]\nType=Application\nExec=/usr/bin/tool\nIcon=" + bluePng_ + "\n");
    auto icons = provider();
    EXPECT_EQ(icons.iconNameFor("/usr/bin/tool"), redPng_);  // a.desktop before b.desktop
    EXPECT_EQ(icons.iconNameFor("/usr/bin/unknown-tool"), "");

    // A directory earlier in the search order overrides a later one.
    fs::create_directories(root_ / "home/applications");
    write(root_ / "home/applications/z.desktop",
          "[Desktop Entry]\nType=Application\nExec=/usr/bin/tool\nIcon=" + bluePng_ + "\n");
    ProcessIconProvider ordered({(root_ / "home").string(), (root_ / "share").string()},
                                [] { return QIcon(); });
    EXPECT_EQ(ordered.iconNameFor("/usr/bin/tool"), bluePng_);
    ProcessIconProvider reversed({(root_ / "share").string(), (root_ / "home").string()},
                                 [] { return QIcon(); });
    EXPECT_EQ(reversed.iconNameFor("/usr/bin/tool"), redPng_);
    // No entry and (offscreen) no icon theme: the gear stands in, never nothing.
    const ProcInfo unknown = process(11, "u", "/usr/bin/unknown-tool");
    EXPECT_FALSE(icons.icon(unknown).isNull());
}

TEST_F(IconLookup, OneFetchPerLocationAndTheSameImage) {
    auto icons = provider();
    const ProcInfo a = process(1, "A", "/Applications/Foo.app/Contents/MacOS/Foo");
    const ProcInfo b = process(2, "B", "/Applications/Foo.app/Contents/XPC/Helper");
    const ProcInfo c = process(3, "C", "/usr/sbin/daemon");
    const QIcon first = icons.icon(a);
    const QIcon second = icons.icon(b);
    EXPECT_EQ(icons.fetchCount(), 1u);
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    icons.icon(c);
    icons.icon(c);
    EXPECT_EQ(icons.fetchCount(), 2u);
}

TEST_F(IconLookup, TheCacheKeepsTheMostRecentlyUsedIcons) {
    ProcessIconProvider icons(
        {}, [] { return QIcon(); }, 3);
    const auto at = [](const std::string& path) { return process(10, "", path); };
    for (const char* path : {"/bin/a", "/bin/b", "/bin/c"}) icons.icon(at(path));
    icons.icon(at("/bin/a"));  // a is now the most recent, b the least
    icons.icon(at("/bin/d"));  // evicts b
    EXPECT_EQ(icons.fetchCount(), 4u);
    EXPECT_EQ(icons.cacheSize(), 3u);
    for (const char* path : {"/bin/a", "/bin/c", "/bin/d"}) icons.icon(at(path));
    EXPECT_EQ(icons.fetchCount(), 4u);  // all three still held
    icons.icon(at("/bin/b"));
    EXPECT_EQ(icons.fetchCount(), 5u);  // fetched again
    // A run over many distinct programs never holds more than the capacity.
    for (int i = 0; i < 1000; ++i) icons.icon(at("/opt/p" + std::to_string(i)));
    EXPECT_EQ(icons.cacheSize(), 3u);
}

TEST_F(IconLookup, NoPathGivesTheOneGear) {
    auto icons = provider();
    const ProcInfo absent = process(1, "kthreadd", std::nullopt);
    const ProcInfo empty = process(2, "x", "");
    EXPECT_EQ(centre(icons.icon(absent)), QColor(Qt::green));
    EXPECT_EQ(centre(icons.icon(absent)), QColor(Qt::green));
    EXPECT_EQ(centre(icons.icon(empty)), QColor(Qt::green));
    EXPECT_EQ(gearCalls_, 1);
    EXPECT_EQ(icons.fetchCount(), 0u);
    EXPECT_EQ(icons.cacheSize(), 0u);  // rows without a path hold no place in the cache
}

// What a row does with its icon: paints it into a 17 × 17 box. What Qt's pixmap cache then
// holds, where Qt still tells it (Qt 6.5 stopped exporting the figure; there the shared cache
// keys below carry the check).
int paintedCacheBytes(const QIcon& icon) {
    QImage row(40, 40, QImage::Format_ARGB32_Premultiplied);
    row.fill(Qt::transparent);
    QPainter painter(&row);
    icon.paint(&painter, QRect(4, 4, 17, 17), Qt::AlignCenter);
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    return QPixmapCache::totalUsed();
#else
    return 0;
#endif
}

// A second row without a path, and a second executable without an icon of its own, reuse
// the picture of the first: no new pixmap is drawn, scaled or cached.
TEST_F(IconLookup, FallbackIconsAreDrawnOnceAndShared) {
    ProcessIconProvider icons({(root_ / "share").string()}, [this] {
        ++gearCalls_;
        QIcon gear;
        for (const int side : {17, 34, 51}) {
            QPixmap pixmap(side, side);
            pixmap.fill(Qt::green);
            gear.addPixmap(pixmap);
        }
        return gear;
    });
    QPixmapCache::clear();
    const auto at = [](std::int32_t pid, std::optional<std::string> path) {
        return process(pid, "p", std::move(path));
    };

    const QIcon firstThread = icons.icon(at(2, std::nullopt));
    const int afterFirst = paintedCacheBytes(firstThread);
    const QIcon secondThread = icons.icon(at(3, std::nullopt));
    EXPECT_EQ(paintedCacheBytes(secondThread), afterFirst);
    EXPECT_EQ(secondThread.cacheKey(), firstThread.cacheKey());
    EXPECT_EQ(secondThread.pixmap(17).cacheKey(), firstThread.pixmap(17).cacheKey());

    // Offscreen there is no icon theme: executables without an entry fall back to the gear.
    const QIcon firstTool = icons.icon(at(4, "/opt/a/tool-one"));
    const int afterTool = paintedCacheBytes(firstTool);
    const QIcon secondTool = icons.icon(at(5, "/opt/b/tool-two"));
    EXPECT_EQ(paintedCacheBytes(secondTool), afterTool);
    EXPECT_EQ(secondTool.cacheKey(), firstTool.cacheKey());
    EXPECT_EQ(secondTool.pixmap(17).cacheKey(), firstThread.pixmap(17).cacheKey());
    EXPECT_EQ(icons.fetchCount(), 2u);
    EXPECT_EQ(gearCalls_, 1);
}

// Two executables whose desktop entries name the same icon share one picture.
TEST_F(IconLookup, ExecutablesNamingTheSameIconShareIt) {
    for (const char* tool : {"one", "two"})
        write(root_ / "share/applications" / (std::string(tool) + ".desktop"),
              std::string("[Desktop Entry]\nType=Application\nExec=/usr/bin/") + tool +
                  "\nIcon=" + bluePng_ + "\n");
    auto icons = provider();
    const ProcInfo one = process(5, "", "/usr/bin/one");
    const ProcInfo two = process(6, "", "/usr/bin/two");
    const QIcon first = icons.icon(one);
    const QIcon second = icons.icon(two);
    EXPECT_EQ(icons.fetchCount(), 2u);
    EXPECT_EQ(centre(second), QColor(Qt::blue));
    EXPECT_EQ(second.cacheKey(), first.cacheKey());
}

TEST_F(IconLookup, MissingGearGivesAnEmptyImage) {
    ProcessIconProvider icons({}, [] { return QIcon(); });
    const QIcon icon = icons.icon(process(1, "x", std::nullopt));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(16, 16).toImage().pixelColor(8, 8).alpha(), 0);
}

// The gear is tinted with the text colour: after a switch between light and dark, rows without
// an icon of their own (with or without a path) show the gear of the new look, each look's
// drawn once.
TEST_F(IconLookup, TheGearFollowsTheLook) {
    ProcessIconProvider icons({(root_ / "share").string()}, [this] {
        ++gearCalls_;
        QPixmap gear(16, 16);
        gear.fill(tk::isDark() ? Qt::white : Qt::black);
        return QIcon(gear);
    });
    const ProcInfo thread = process(2, "kworker", std::nullopt);
    const ProcInfo tool = process(3, "tool", "/opt/a/tool");
    const auto look = [](std::optional<tk::Look> look) {
        tk::applyLook(look);
        QCoreApplication::processEvents();
    };

    look(tk::Look::light);
    EXPECT_EQ(centre(icons.icon(thread)), QColor(Qt::black));
    EXPECT_EQ(centre(icons.icon(tool)), QColor(Qt::black));
    look(tk::Look::dark);
    EXPECT_EQ(centre(icons.icon(thread)), QColor(Qt::white));
    EXPECT_EQ(centre(icons.icon(tool)), QColor(Qt::white));  // its location stays cached
    look(tk::Look::light);
    EXPECT_EQ(centre(icons.icon(tool)), QColor(Qt::black));
    EXPECT_EQ(gearCalls_, 2);
    EXPECT_EQ(icons.fetchCount(), 1u);
    look(std::nullopt);
}

}  // namespace
}  // namespace zorvik
