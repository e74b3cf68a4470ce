// The Plasma widget's pace of titles, on a manual clock: at once, or the latest of a burst when
// the quarter second since the last one shown ends.
#include <gtest/gtest.h>

#include "TitlePace.h"

namespace zorvik::plasma {
namespace {

TitlePace::Runs title(const char* cpu) {
    return {{QStringLiteral("CPU "), QStringLiteral("secondary")},
            {QString::fromUtf8(cpu), QStringLiteral("primary")}};
}

TEST(PlasmaTitlePace, TheFirstTitleAndOnesAnIntervalApartAreShownAtOnce) {
    TitlePace pace;
    EXPECT_EQ(pace.offer(title("1%"), 1000), title("1%"));
    EXPECT_EQ(pace.offer(title("2%"), 2000), title("2%"));
    EXPECT_EQ(pace.offer(title("3%"), 2250), title("3%"));
    EXPECT_FALSE(pace.due().has_value());
}

TEST(PlasmaTitlePace, ABurstShowsItsLatestWhenTheIntervalEnds) {
    TitlePace pace;
    ASSERT_TRUE(pace.offer(title("1%"), 1000));
    EXPECT_FALSE(pace.offer(title("2%"), 1100));
    EXPECT_FALSE(pace.offer(title("3%"), 1200));
    EXPECT_EQ(pace.due(), 1250);
    EXPECT_FALSE(pace.take(1249));
    EXPECT_EQ(pace.take(1250), title("3%"));
    EXPECT_FALSE(pace.due());
    // Counted from that one: the next within the interval waits again.
    EXPECT_FALSE(pace.offer(title("4%"), 1400));
    EXPECT_EQ(pace.due(), 1500);
    // One dropped (the application went away) is never shown.
    pace.stop();
    EXPECT_FALSE(pace.take(1600));
    EXPECT_EQ(pace.offer(title("5%"), 1600), title("5%"));
}

}  // namespace
}  // namespace zorvik::plasma
