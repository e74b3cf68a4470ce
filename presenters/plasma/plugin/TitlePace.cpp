/*
 * Keeps at most one waiting title and sets no timer: the caller must come back with take() at the
 * time due() gives.
 */
#include "TitlePace.h"

#include "TitleRules.h"

namespace zorvik::plasma {

std::optional<TitlePace::Runs> TitlePace::offer(Runs runs, qint64 now) {
    // While a title waits, a newer one replaces it even past the interval, and take() then hands
    // out the newest.
    if (!pending_ && (!shownAt_ || now - *shownAt_ >= titleIntervalMs)) {
        shownAt_ = now;
        return runs;
    }
    pending_ = std::move(runs);
    return std::nullopt;
}

std::optional<qint64> TitlePace::due() const {
    if (!pending_) return std::nullopt;
    return shownAt_.value_or(0) + titleIntervalMs;
}

std::optional<TitlePace::Runs> TitlePace::take(qint64 now) {
    const auto when = due();
    if (!when || now < *when) return std::nullopt;
    shownAt_ = now;
    auto runs = std::move(pending_);
    pending_.reset();
    return runs;
}

}  // namespace zorvik::plasma
