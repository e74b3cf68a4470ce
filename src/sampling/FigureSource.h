#pragma once

#include <functional>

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
};

}  // namespace zorvik
