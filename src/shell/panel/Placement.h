#pragma once

#include <QList>
#include <QRect>
#include <cstddef>
#include <vector>

class QScreen;

namespace zorvik {

// One screen: its whole rectangle and the part windows may use (without the desktop's panels).
struct ScreenArea {
    QRect geometry;
    QRect available;
};

// The screens in global coordinates, the primary first.
std::vector<ScreenArea> currentScreens();
// The screens in the order currentScreens lists them: the primary first, then Qt's order.
QList<QScreen*> orderedScreens();

// How a window attached to an item lines up with it horizontally.
enum class Alignment { centre, leading };

// Where a window of `size` goes when it is attached to the item at `anchor` (global
// coordinates): on the item's screen, below the item when it is in the upper half of that
// screen, above it otherwise, a few pixels away, aligned with the item's centre (or its left
// edge) and kept inside the screen's available area. It never covers the item: when the
// preferred side is too short it takes the other side, and when neither fits it takes the
// taller one and gives up height, down to `minimumHeight`. Only a screen too short even for
// that puts the window over the item, so that it is never cut.
//
// An empty `anchor` (no position known) puts the window at the top right of the primary
// screen. `screens` lists the primary screen first; with no screens the window stays at the
// origin.
QRect attachedGeometry(QRect anchor, QSize size, int minimumHeight,
                       const std::vector<ScreenArea>& screens,
                       Alignment alignment = Alignment::centre);

// Where a window attached to the item at `anchor` goes on a compositor that lays windows out
// by a screen's edges (the layer shell), as attachedGeometry puts it: `screen` the index in
// `screens` of the item's screen, `bottom` whether it hangs from that screen's lower edge (it
// goes above the item) or its upper one, `edge` its distance from that edge and
// `left` from the screen's left edge. No screens: the first, its top.
struct EdgeAttachment {
    std::size_t screen = 0;
    bool bottom = false;
    int edge = 0;
    int left = 0;

    bool operator==(const EdgeAttachment&) const = default;
};
EdgeAttachment edgeAttachment(QRect anchor, QSize size, const std::vector<ScreenArea>& screens);

// The gap between an item and a window attached to it.
inline constexpr int attachedGap = 4;

// Positions and sizes as a bus peer sends them are bounded before anything is computed from
// them: coordinates to ±busCoordinateLimit, sizes to 0..busCoordinateLimit. Every screen lies
// well inside, and sums and halves of such numbers cannot overflow.
inline constexpr int busCoordinateLimit = 1 << 20;
QPoint boundedPoint(int x, int y);
// Empty (no position known) when the width or height is not positive.
QRect boundedRect(int x, int y, int width, int height);

}  // namespace zorvik
