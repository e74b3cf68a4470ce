#pragma once

#include <QVector>
#include <optional>

#include "TitleRuns.h"

namespace zorvik::plasma {

// The pace of titles from the bus, as every widget of ours keeps it: a title is shown at once
// unless one was shown less than an interval ago; then the latest is shown when the interval
// ends. Times are milliseconds on any steady clock.
class TitlePace {
  public:
    using Runs = QVector<RunMessage>;
    // A title that came at `now`: what to show at once (nothing: it waits, see due()).
    std::optional<Runs> offer(Runs runs, qint64 now);
    // When the waiting title is to be shown; nothing when none waits.
    std::optional<qint64> due() const;
    // The waiting title, once due at `now`.
    std::optional<Runs> take(qint64 now);
    // Drops a waiting title.
    void stop() { pending_.reset(); }

  private:
    std::optional<Runs> pending_;
    std::optional<qint64> shownAt_;
};

}  // namespace zorvik::plasma
