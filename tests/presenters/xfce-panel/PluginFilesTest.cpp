// How the XFCE panel plugin tells that its files are gone (the package removed while the panel
// runs) from an upgrade replacing them, on a manual clock, and which desktop file the panel
// loads it by.
#include "PluginFiles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zorvik::xfce {
namespace {

using namespace std::chrono_literals;
using Clock = FilesGone::Clock;

// One call of look() and its expected answer. The looks of a case are fed in order to the same
// object, so each answer depends on those before it.
struct Look {
    Clock::duration at;  // since the start
    bool present;
    bool gone;  // what the look must answer
};

TEST(FilesGoneTest, GoneOnlyWhenMissingAtLooksTheGraceApartWithNoneBetweenFindingThem) {
    struct Case {
        const char* what;
        std::vector<Look> looks;
    };
    // The grace is 2 s and its end is inclusive: after a first miss at 100 ms, a look at 2099 ms
    // still answers false and one at 2100 ms answers true. In the replaced case the find at 1 s
    // discards the miss at 0 ms; counting restarts at 2 s, so 3500 ms is only 1.5 s in and 4 s is
    // the first to answer true.
    const Case cases[] = {
        {"always there", {{0ms, true, false}, {5s, true, false}}},
        {"missing, then again after the grace",
         {{0ms, true, false}, {100ms, false, false}, {2100ms, false, true}}},
        {"missing, then again before the grace",
         {{100ms, false, false}, {1500ms, false, false}, {2099ms, false, false}}},
        {"missing at the first look (the grace counts from the first miss)",
         {{0ms, false, false}, {2s, false, true}}},
        {"replaced in between: the grace counts again from the next miss",
         {{0ms, false, false},
          {1s, true, false},
          {2s, false, false},
          {3500ms, false, false},
          {4s, false, true}}},
        {"once gone, gone", {{0ms, false, false}, {2s, false, true}, {3s, false, true}}},
    };
    // Any fixed point will do, as the time is passed in with each look; nothing here sleeps or
    // reads the real clock.
    const Clock::time_point start{};
    for (const Case& c : cases) {
        // Made anew for each case, since the object remembers the first miss between looks.
        FilesGone gone(2s);
        for (const Look& look : c.looks) {
            EXPECT_EQ(gone.look(look.present, start + look.at), look.gone)
                << c.what << ", at "
                << std::chrono::duration_cast<std::chrono::milliseconds>(look.at).count() << " ms";
        }
    }
}

TEST(FilesGoneTest, TheNextLookIsDueAGraceAfterTheFirstMiss) {
    const Clock::time_point start{};
    FilesGone gone(2s);
    // No look is due while nothing is known to be missing, neither before the first look nor after
    // one that found the files.
    EXPECT_EQ(gone.due(), std::nullopt);
    gone.look(true, start);
    EXPECT_EQ(gone.due(), std::nullopt);
    gone.look(false, start + 300ms);
    // The first miss at 300 ms plus the 2 s grace.
    EXPECT_EQ(gone.due(), start + 2300ms);
    gone.look(false, start + 1s);
    EXPECT_EQ(gone.due(), start + 2300ms) << "a later miss does not put the look off";
    gone.look(true, start + 1200ms);
    EXPECT_EQ(gone.due(), std::nullopt);
    // The find at 1200 ms cleared the earlier miss. Were it still counted from 300 ms, this look
    // 4.7 s later would answer true; instead a new grace starts and ends at 5 s + 2 s = 7 s.
    EXPECT_FALSE(gone.look(false, start + 5s));
    EXPECT_EQ(gone.due(), start + 7s);
}

TEST(EntryFileTest, TheFirstDesktopFileInThePanelsOrderOfDataFolders) {
    struct Case {
        const char* what;
        std::string user;
        std::vector<std::string> system;
        // Stands for the disk: the only paths that exist in the case.
        std::set<std::string> files;
        std::optional<std::string> found;
    };
    const std::string share = "/usr/share/xfce4/panel/plugins/zorvik.desktop";
    const std::string local = "/usr/local/share/xfce4/panel/plugins/zorvik.desktop";
    const std::string own = "/home/u/.local/share/xfce4/panel/plugins/zorvik.desktop";
    // Where several folders have the file, the user's wins, then the system ones in the order
    // given. "/usr/local/share/" with its closing slash must still give a path with single
    // slashes, as paths are compared as exact strings. In the last case the file under the
    // relative "share" does exist, so only the rule against relative folders can pass it over.
    const Case cases[] = {
        {"the system's",
         "/home/u/.local/share",
         {"/usr/local/share", "/usr/share"},
         {share},
         share},
        {"the first system folder that has it",
         "/home/u/.local/share",
         {"/usr/local/share/", "/usr/share"},
         {share, local},
         local},
        {"the user's before the system's",
         "/home/u/.local/share",
         {"/usr/share"},
         {share, own},
         own},
        {"none",
         "/home/u/.local/share",
         {"/usr/share"},
         {"/usr/share/xfce4/panel/plugins/other.desktop"},
         std::nullopt},
        {"relative and empty folders left out",
         "",
         {"share", "/usr/share"},
         {"share/xfce4/panel/plugins/zorvik.desktop", share},
         share},
    };
    for (const Case& c : cases) {
        // entryFile() asks about files only through this callable, so the cases need no real files
        // and do not depend on what is installed.
        const auto exists = [&](const std::string& path) { return c.files.count(path) > 0; };
        EXPECT_EQ(entryFile("zorvik", c.user, c.system, exists), c.found) << c.what;
    }
}

}  // namespace
}  // namespace zorvik::xfce
