#pragma once

#include <functional>
#include <optional>

#include "sampling/MachineFigures.h"

namespace zorvik {

// Where the figures of the machine on show come from: this machine's own readers, or a
// server that watches another one. The store asks once a second and does not know which.
class FigureSource {
  public:
    using Deliver = std::function<void(MachineFigures)>;
    virtual ~FigureSource() = default;

    // Reads the figures and hands them to `deliver` on the main thread, at once or later.
    // A source still busy with an earlier reading may skip this one (no call).
    virtual void read(Deliver deliver) = 0;

    // The next reading also reads the machine's process groups, the leading ones by `order`;
    // nothing: it does not. A source that cannot read groups never delivers any.
    virtual void askForGroups(std::optional<SortMode> order) { (void)order; }
};

}  // namespace zorvik
