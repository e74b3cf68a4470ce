#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>

namespace zorvik::prometheus {

// When a server last scraped the machine, read from one reply: both in the server's own
// clock, seconds since the epoch, so that no clock of ours is compared with it.
struct ScrapeTimes {
    double evaluated = 0;  // the moment the server evaluated the query
    double scraped = 0;    // the latest scrape of the machine it holds
    // How many scrapes the server holds from the last `recentWindow` before the evaluation.
    std::optional<double> recentScrapes;
};

// The window `recentScrapes` counts in.
inline constexpr std::chrono::seconds recentWindow{60};

// How often to ask a server that learns the machine's figures once per scrape interval: the
// interval is learnt from the scrapes' times as replies bring them (the middle one of the last
// few steps between distinct ones), and the next question waits until just after the next
// scrape is due, never less than a second. Until the interval is known, and while a due scrape
// has not come in, it asks every second; once the machine has not been scraped for a whole
// interval past its due time, once per interval.
class ScrapeCadence {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds shortestWait{1000};
    // A scrape is stored when its target has answered: a moment after the scrape's time.
    static constexpr std::chrono::milliseconds settle{250};
    // A question on a one-second tick may come this much before the wait ends.
    static constexpr std::chrono::milliseconds tickSlack{100};
    // The interval taken for the staleness rule until one is learnt: with N ≥ 2 scrapes in the
    // recent window, the window over N − 1 (never shorter than the true one: N scrapes span
    // N − 1 intervals, so nothing current reads as stale); otherwise the server's default.
    static constexpr std::chrono::seconds assumedInterval{60};

    // Whether a question is due at `now`.
    bool due(Clock::time_point now) const { return now + tickSlack >= next_; }

    // Takes in a reply's times, received at `now`.
    void heard(const ScrapeTimes& times, Clock::time_point now);

    // The learnt scrape interval, if any.
    std::optional<std::chrono::milliseconds> interval() const;

    // Whether the reply's latest scrape is older than twice the interval (or the one assumed
    // until it is learnt) when the server evaluated it: a machine no longer scraped keeps its last
    // samples for the server's lookback, which are then no figures of now.
    bool stale(const ScrapeTimes& times) const;

  private:
    static constexpr std::size_t stepsKept = 4;
    std::optional<double> lastScraped_;
    std::array<double, stepsKept> steps_{};
    std::size_t stepCount_ = 0;
    std::optional<double> interval_;  // seconds
    Clock::time_point next_{};
};

}  // namespace zorvik::prometheus
