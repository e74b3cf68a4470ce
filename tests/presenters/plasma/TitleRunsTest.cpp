// The Plasma widget's bounds for a title from the bus: the same as every widget of ours keeps
// (presenters/common/title.js), on the same cases.
#include <gtest/gtest.h>

#include "TitleRuns.h"

namespace zorvik::plasma {
namespace {

QVector<RunMessage> title() {
    return {{QStringLiteral("CPU "), QStringLiteral("secondary")},
            {QStringLiteral("12%"), QStringLiteral("primary")},
            {QStringLiteral("   GPU "), QStringLiteral("secondary")},
            {QStringLiteral("80%"), QStringLiteral("orange")},
            {QStringLiteral("   ОЗУ "), QStringLiteral("secondary")},
            {QStringLiteral("95%"), QStringLiteral("red")}};
}

// An empty title is valid: the result holds an empty list, which differs from the empty optional
// given for a refused title.
TEST(PlasmaTitleRuns, AWellFormedTitleIsShownAsItCame) {
    EXPECT_EQ(boundedRuns(title()), title());
    EXPECT_EQ(boundedRuns({}), QVector<RunMessage>());
}

TEST(PlasmaTitleRuns, OutOfBoundsTitlesAreIgnoredWhole) {
    // Exactly at the limit for one run; the cases use it as it is and with one character more.
    const QString longest(32, QLatin1Char('x'));
    struct Case {
        const char* what;
        QVector<RunMessage> runs;
        bool shown;
    };
    // Limits come in pairs, the last value accepted and the first refused: 16 and 17 runs, 32 and
    // 33 characters. One bad run is enough to refuse the whole title.
    const Case cases[] = {
        {"16 runs",
         QVector<RunMessage>(16, RunMessage{QStringLiteral("a"), QStringLiteral("primary")}), true},
        {"17 runs",
         QVector<RunMessage>(17, RunMessage{QStringLiteral("a"), QStringLiteral("primary")}),
         false},
        {"32 characters", {{longest, QStringLiteral("primary")}}, true},
        {"33 characters", {{longest + QLatin1Char('x'), QStringLiteral("primary")}}, false},
        // Characters, not UTF-16 units: 32 emoji are 64 units and still fit.
        {"32 astral characters",
         {{QString::fromUtf8("😀").repeated(32), QStringLiteral("red")}},
         true},
        {"an unknown role", {{QStringLiteral("a"), QStringLiteral("blue")}}, false},
        {"an empty role", {{QStringLiteral("a"), QString()}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(boundedRuns(c.runs).has_value(), c.shown);
    }
}

TEST(PlasmaTitleRuns, RunsWithControlsOrReorderingMarksAreLeftOut) {
    // Control characters, line and paragraph separators, and marks that change text direction.
    // Several are the first or last of a range, where an off-by-one would show.
    for (const char32_t mark : {U'\u0000', U'\n', U'\u001b', U'\u007f', U'\u0085', U'\u2028',
                                U'\u2029', U'\u202e', U'\u2066', U'\u2069'}) {
        SCOPED_TRACE(int(mark));
        QVector<RunMessage> runs = title();
        // The explicit length of 1 lets U+0000 into the text as well, where a terminated string
        // would end. The mark sits in the middle of the figure, so looking at the ends of the text
        // would miss it.
        runs[3].text = QStringLiteral("8") + QString::fromUcs4(&mark, 1) + QStringLiteral("0%");
        const auto shown = boundedRuns(runs);
        ASSERT_TRUE(shown.has_value());
        QVector<RunMessage> expected = title();
        // The whole run goes, not just the mark: five runs remain, and the "GPU" label stays
        // without its figure. Unlike a broken limit, this does not refuse the title.
        expected.remove(3);
        EXPECT_EQ(*shown, expected);
    }
    // Neighbours of the marks are kept.
    QVector<RunMessage> runs{
        {QString::fromUtf8("\u00a0\u2027\u202f\u2065\u206a"), QStringLiteral("primary")}};
    // Each of these lies just outside a refused range: U+2027 before U+2028, U+202F after U+202E,
    // U+2065 before U+2066, U+206A after U+2069.
    EXPECT_EQ(boundedRuns(runs), runs);
}

}  // namespace
}  // namespace zorvik::plasma
