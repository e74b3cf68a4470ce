#include "sampling/ScrapeCadence.h"

#include <algorithm>
#include <cmath>

namespace zorvik::prometheus {

namespace {

// Steps between scrapes outside these bounds are no interval a server uses.
constexpr double shortestStep = 0.05;
constexpr double longestStep = 3600;

std::chrono::milliseconds milliseconds(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
}

}  // namespace

void ScrapeCadence::heard(const ScrapeTimes& times, Clock::time_point now) {
    std::chrono::milliseconds wait = shortestWait;
    if (!std::isfinite(times.evaluated) || !std::isfinite(times.scraped)) {
        next_ = now + wait;
        return;
    }
    if (!lastScraped_ || times.scraped > *lastScraped_) {
        if (lastScraped_) {
            const double step = times.scraped - *lastScraped_;
            if (step >= shortestStep && step <= longestStep) {
                steps_[stepCount_ % stepsKept] = step;
                ++stepCount_;
                // The lower median: one step stretched by a late reply, or shortened by the
                // one after it, does not move it.
                std::array<double, stepsKept> sorted = steps_;
                const std::size_t kept = std::min(stepCount_, stepsKept);
                std::sort(sorted.begin(), sorted.begin() + kept);
                interval_ = sorted[(kept - 1) / 2];
            }
        }
        lastScraped_ = times.scraped;
    }
    if (interval_) {
        // Seconds from the evaluation until the next scrape is due.
        const double ahead = times.scraped + *interval_ - times.evaluated;
        if (ahead > 0) {
            wait = std::max(shortestWait, milliseconds(ahead) + settle);
        } else if (-ahead >= *interval_) {
            wait = std::max(shortestWait, milliseconds(*interval_));
        }
    }
    next_ = now + wait;
}

std::optional<std::chrono::milliseconds> ScrapeCadence::interval() const {
    if (!interval_) return std::nullopt;
    return milliseconds(*interval_);
}

bool ScrapeCadence::stale(const ScrapeTimes& times) const {
    double interval = std::chrono::duration<double>(assumedInterval).count();
    if (interval_) {
        interval = *interval_;
    } else if (times.recentScrapes && *times.recentScrapes >= 2) {
        interval = std::chrono::duration<double>(recentWindow).count() / (*times.recentScrapes - 1);
    }
    return times.evaluated - times.scraped > 2 * interval;
}

}  // namespace zorvik::prometheus
