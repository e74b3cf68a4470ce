#pragma once

#include "shell/panel/Placement.h"

class QScreen;
class QWindow;

namespace zorvik {

// The layer shell: windows that the compositor lays out by a screen's edges, above ordinary
// windows (KWin and the wlroots compositors offer it; GNOME's does not). On Qt's Wayland
// plugin, where no window places itself, it is how the panel attaches itself to a panel's
// widget. Builds without LayerShellQt (Debian 12 has none for Qt 6) never use it.

// Whether the running compositor offers the layer shell to us: false off the Wayland plugin
// and in builds without it. Asked of the compositor once.
bool layerShellOffered();

// Makes `window` (not yet shown) a layer-shell window at `place` on `screen`, taking the
// keyboard when shown and giving it up when another window is chosen;
// false (the window unchanged) where the layer shell is not offered.
bool placeOnEdge(QWindow& window, const EdgeAttachment& place, QScreen* screen);

}  // namespace zorvik
