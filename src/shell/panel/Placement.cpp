/*
 * Works out where a window goes beside an item, by rectangle arithmetic on a list of screens.
 * attachedGeometry picks the item's screen, then the side, the height and the position, each step
 * building on the one before; edgeAttachment turns its result into distances from the screen's
 * edges. The screen index it returns fits orderedScreens only if the list came from currentScreens
 * and the screens have not changed since.
 */
#include "shell/panel/Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace zorvik {

QList<QScreen*> orderedScreens() {
    QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary && screens.removeOne(primary)) screens.prepend(primary);
    return screens;
}

std::vector<ScreenArea> currentScreens() {
    std::vector<ScreenArea> screens;
    for (const QScreen* screen : orderedScreens())
        screens.push_back({screen->geometry(), screen->availableGeometry()});
    return screens;
}

QPoint boundedPoint(int x, int y) {
    return {std::clamp(x, -busCoordinateLimit, busCoordinateLimit),
            std::clamp(y, -busCoordinateLimit, busCoordinateLimit)};
}

QRect boundedRect(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    return {boundedPoint(x, y),
            QSize(std::min(width, busCoordinateLimit), std::min(height, busCoordinateLimit))};
}

namespace {

// The screen that shows the item: the one holding its centre, else the nearest.
const ScreenArea& screenOf(QRect anchor, const std::vector<ScreenArea>& screens) {
    const QPoint centre = anchor.center();
    // Zero when the centre is inside the screen; at x 2000, beside a screen ending at 1919, dx is
    // 81. On a tie min_element returns the first, so the primary wins.
    auto distance = [centre](const ScreenArea& screen) {
        const QRect& g = screen.geometry;
        const double dx = std::max({g.left() - centre.x(), 0, centre.x() - g.right()});
        const double dy = std::max({g.top() - centre.y(), 0, centre.y() - g.bottom()});
        return std::hypot(dx, dy);
    };
    return *std::min_element(
        screens.begin(), screens.end(),
        [&](const ScreenArea& a, const ScreenArea& b) { return distance(a) < distance(b); });
}

QRect usableArea(const ScreenArea& screen) {
    return screen.available.isEmpty() ? screen.geometry : screen.available;
}

// Keeps [start, start + length) inside [low, high) where it can.
int keepInside(int start, int length, int low, int high) {
    // The inner max keeps clamp's bounds in order, as clamp requires. A length of 580 in 0..500
    // gives an upper bound of 0, so the window starts at low and overruns the far end.
    return std::clamp(start, low, std::max(low, high - length));
}

}  // namespace

QRect attachedGeometry(QRect anchor, QSize size, int minimumHeight,
                       const std::vector<ScreenArea>& screens, Alignment alignment) {
    if (screens.empty()) return QRect(QPoint(0, 0), size);
    const int width = size.width();
    const int wanted = size.height();
    const int fewest = std::clamp(minimumHeight, 0, wanted);

    if (anchor.isEmpty()) {
        const QRect area = usableArea(screens.front());
        const int height =
            std::min({wanted, std::max(fewest, area.height() - 2 * attachedGap), area.height()});
        const int x = keepInside(area.right() + 1 - attachedGap - width, width, area.left(),
                                 area.right() + 1);
        const int y = keepInside(area.top() + attachedGap, height, area.top(), area.bottom() + 1);
        return {x, y, width, height};
    }

    const ScreenArea& screen = screenOf(anchor, screens);
    const QRect area = usableArea(screen);
    const int areaEnd = area.bottom() + 1;

    // The room on either side of the item, inside the usable area.
    const int belowStart = std::max(anchor.bottom() + 1 + attachedGap, area.top());
    const int roomBelow = areaEnd - belowStart;
    const int aboveEnd = std::min(anchor.top() - attachedGap, areaEnd);
    const int roomAbove = aboveEnd - area.top();

    const bool inUpperHalf = anchor.center().y() < screen.geometry.center().y();
    bool below;
    // Equal room keeps the preferred side: below in this branch, above in the other.
    if (inUpperHalf) {
        below = roomBelow >= wanted || roomBelow >= roomAbove;
    } else {
        below = roomAbove < wanted && roomBelow > roomAbove;
    }
    const int room = below ? roomBelow : roomAbove;
    // With 286 pixels free above, an area starting at 0, 580 wanted and a minimum of 300, the
    // height is 300 and y is 286 - 300 = -14; keepInside then moves it to 0, over the item. A
    // minimum of 200 gives a height of 286, clear of the item.
    const int height = std::min({wanted, std::max(room, fewest), area.height()});
    int y = below ? belowStart : aboveEnd - height;
    y = keepInside(y, height, area.top(), areaEnd);

    int x = alignment == Alignment::centre ? anchor.left() + (anchor.width() - width) / 2
                                           : anchor.left();
    x = keepInside(x, width, area.left(), area.right() + 1);
    return {x, y, width, height};
}

EdgeAttachment edgeAttachment(QRect anchor, QSize size, const std::vector<ScreenArea>& screens) {
    if (screens.empty()) return {};
    // With the full height as the minimum, the window is not shrunk here to the room beside the
    // item; Popover::showBeside passes a size already fitted.
    const QRect placed = attachedGeometry(anchor, size, size.height(), screens);
    // This must refer to the element inside `screens` itself, because the index below is its
    // address minus the start of the vector.
    const ScreenArea& screen = anchor.isEmpty() ? screens.front() : screenOf(anchor, screens);
    const bool bottom = !anchor.isEmpty() && placed.top() < anchor.top();
    // Distances run from the whole screen, not its available area: a screen ending at 1079 and a
    // window ending at 1035 give an edge of 44.
    return {
        static_cast<std::size_t>(&screen - screens.data()), bottom,
        bottom ? screen.geometry.bottom() - placed.bottom() : placed.top() - screen.geometry.top(),
        placed.left() - screen.geometry.left()};
}

}  // namespace zorvik
