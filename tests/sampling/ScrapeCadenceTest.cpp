#include "sampling/ScrapeCadence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "support/CaseNames.h"

namespace zorvik::prometheus {
namespace {

using namespace std::chrono_literals;

ScrapeCadence::Clock::time_point at(double seconds) {
    return ScrapeCadence::Clock::time_point{} +
           std::chrono::milliseconds(std::llround(seconds * 1000));
}

struct Scrape {
    double time;    // as the server stamps its samples: when it was due
    double stored;  // when its target had answered
};

// Scrapes every `interval` seconds from `first` up to `last`, each stored 50 ms after its time.
std::vector<Scrape> scrapes(double first, double interval, double last) {
    std::vector<Scrape> times;
    for (int i = 0; first + i * interval <= last; ++i) {
        const double t = first + i * interval;
        times.push_back({t, t + 0.05});
    }
    return times;
}

struct Ask {
    double at;       // local seconds, the same as the server's here
    double scraped;  // the latest scrape the reply brought
};

// A reader calling every `tick` seconds from `from` to `to`; a question goes out when the
// cadence says it is due and brings the latest scrape stored by then.
std::vector<Ask> run(ScrapeCadence& cadence, const std::vector<Scrape>& scraped, double from,
                     double to, double tick = 1.0) {
    std::vector<Ask> asks;
    for (int i = 0; from + i * tick < to; ++i) {
        const double t = from + i * tick;
        if (!cadence.due(at(t))) continue;
        double latest = std::numeric_limits<double>::quiet_NaN();
        for (const Scrape& s : scraped)
            if (s.stored <= t) latest = s.time;
        cadence.heard({t, latest, {}}, at(t));
        asks.push_back({t, latest});
    }
    return asks;
}

TEST(ScrapeCadence, LearnsTheIntervalAndThenAsksOnceJustAfterEachScrape) {
    ScrapeCadence cadence;
    const auto asks = run(cadence, scrapes(0.3, 15, 400), 1, 181);
    ASSERT_EQ(cadence.interval(), 15000ms);
    // Every second until two scrapes were seen (at 1 s: the one of 0.3 s; at 16 s: 15.3 s),
    // then at the first tick after each scrape stored.
    std::vector<double> times;
    for (const Ask& a : asks) times.push_back(a.at);
    std::vector<double> expected;
    for (double t = 1; t <= 16; ++t) expected.push_back(t);
    for (double t = 31; t < 181; t += 15) expected.push_back(t);
    EXPECT_EQ(times, expected);
    // Once learnt, no question comes back without a new scrape.
    for (std::size_t i = 16; i < asks.size(); ++i) EXPECT_GT(asks[i].scraped, asks[i - 1].scraped);
}

TEST(ScrapeCadence, NeverAsksMoreThanOnceASecond) {
    // Scrapes every half second, and a reader that calls ten times a second.
    ScrapeCadence cadence;
    const auto asks = run(cadence, scrapes(0.3, 0.5, 100), 1, 60, 0.1);
    ASSERT_GT(asks.size(), 50u);
    for (std::size_t i = 1; i < asks.size(); ++i)
        EXPECT_GE(asks[i].at - asks[i - 1].at, 0.9 - 1e-9) << "question " << i;
    // A one-second reader: one question per tick, none skipped.
    ScrapeCadence second;
    EXPECT_EQ(run(second, scrapes(0.3, 0.5, 100), 1, 61).size(), 60u);
}

TEST(ScrapeCadence, AScrapeThatIsLateIsAskedForEverySecondUntilItCame) {
    auto times = scrapes(0.3, 10, 200);
    times[5].stored += 3;  // the target of 50.3 answers at 53.35
    ScrapeCadence cadence;
    const auto asks = run(cadence, times, 1, 100);
    std::vector<double> after40;
    for (const Ask& a : asks)
        if (a.at > 40) after40.push_back(a.at);
    EXPECT_EQ(after40, (std::vector<double>{41, 51, 52, 53, 54, 61, 71, 81, 91}));
}

TEST(ScrapeCadence, AMachineNoLongerScrapedIsAskedForOncePerIntervalAndIsStale) {
    ScrapeCadence cadence;
    const auto asks = run(cadence, scrapes(0.3, 5, 50.3), 1, 120);
    ASSERT_EQ(cadence.interval(), 5000ms);
    std::vector<double> late;
    for (const Ask& a : asks)
        if (a.at > 60) late.push_back(a.at);
    // Due at 55.3, asked every second until a whole interval past it, then once per interval.
    EXPECT_EQ(late, (std::vector<double>{61, 66, 71, 76, 81, 86, 91, 96, 101, 106, 111, 116}));
    EXPECT_FALSE(cadence.stale({60.2, 50.3, {}}));
    EXPECT_TRUE(cadence.stale({60.4, 50.3, {}}));
}

struct StaleCase {
    const char* name;
    double interval;  // learnt from two scrapes; 0: none learnt
    double age;       // seconds from the latest scrape to the evaluation
    bool stale;
    std::optional<double> recent = std::nullopt;  // scrapes counted in the last minute
};

class ScrapeCadenceStaleness : public ::testing::TestWithParam<StaleCase> {};

TEST_P(ScrapeCadenceStaleness, IsAnAgeOfMoreThanTwoIntervals) {
    const auto& c = GetParam();
    ScrapeCadence cadence;
    const double scraped = 1000;
    if (c.interval > 0) {
        cadence.heard({scraped - c.interval, scraped - c.interval, {}}, at(1));
        cadence.heard({scraped, scraped, {}}, at(2));
        ASSERT_TRUE(cadence.interval());
    } else {
        cadence.heard({scraped, scraped, {}}, at(1));
        ASSERT_FALSE(cadence.interval());
    }
    EXPECT_EQ(cadence.stale({scraped + c.age, scraped, c.recent}), c.stale);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScrapeCadenceStaleness,
    ::testing::Values(StaleCase{"fresh", 15, 0.5, false},
                      StaleCase{"one missed scrape", 15, 29.9, false},
                      StaleCase{"two intervals and more", 15, 30.1, true},
                      StaleCase{"short interval", 1, 2.5, true},
                      StaleCase{"unlearnt, within the assumed minute twice", 0, 119, false},
                      StaleCase{"unlearnt, beyond it", 0, 121, true},
                      StaleCase{"unlearnt, 13 counted in a minute, within twice five seconds", 0,
                                9.9, false, 13},
                      StaleCase{"unlearnt, 13 counted, beyond", 0, 10.1, true, 13},
                      StaleCase{"unlearnt, one counted: the default minute", 0, 119, false, 1},
                      StaleCase{"learnt wins over counted", 15, 29, false, 61}),
    CaseName());

TEST(ScrapeCadence, TimesThatAreNoScrapesTeachNothing) {
    ScrapeCadence cadence;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    cadence.heard({10, 5, {}}, at(0));
    cadence.heard({nan, 20, {}}, at(1));        // no evaluation time
    cadence.heard({7210, 7205, {}}, at(2));     // two hours on: no interval
    cadence.heard({7211, 7205.01, {}}, at(3));  // ten milliseconds: no interval either
    EXPECT_FALSE(cadence.interval());
    EXPECT_FALSE(cadence.due(at(3.8)));
    EXPECT_TRUE(cadence.due(at(3.9)));
}

}  // namespace
}  // namespace zorvik::prometheus
