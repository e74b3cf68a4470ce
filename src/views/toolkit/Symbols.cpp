/*
 * Draws named symbols as filled vector areas in a single colour. drawSymbol gets the outline from
 * symbolPath, which has buildSymbol make it on first use and then keeps it per name and weight.
 * The outline is in unit coordinates, so one cached path serves every size and colour.
 * symbolPixmap goes through drawSymbol too, on a transparent pixmap. symbolNames decides which
 * names are accepted, before any path is built.
 */
#include "views/toolkit/Symbols.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

namespace zorvik::tk {

// ---- Symbols ----------------------------------------------------------------------------
//
// Every symbol is an area in the unit square (y down), built from stroked lines and filled
// shapes; ".fill" symbols cut their marks out of a solid shape.

namespace {

// Stroke width as a fraction of the symbol's side: regular on a 20 pixel symbol is 1.5 pixels.
double strokeFor(Weight weight) {
    switch (weight) {
        case Weight::regular:
            return 0.075;
        case Weight::medium:
            return 0.085;
        case Weight::semibold:
            return 0.097;
        case Weight::bold:
            return 0.11;
    }
    return 0.075;
}

// Turns a line into the area its stroke covers, so that strokes and solid shapes can be filled
// alike. The round caps reach half the width beyond the ends of the line.
QPainterPath stroked(const QPainterPath& line, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(line);
}

QPainterPath segment(QPointF a, QPointF b) {
    QPainterPath path(a);
    path.lineTo(b);
    return path;
}

QPainterPath polyline(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const auto& p : points) {
        if (first) {
            path.moveTo(p);
        } else {
            path.lineTo(p);
        }
        first = false;
    }
    return path;
}

QPainterPath circle(QPointF centre, double radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

// Boolean operations flatten curves with a fixed tolerance, so they run at a larger scale
// than the unit square to keep circles round.
QPainterPath united(const QPainterPath& a, const QPainterPath& b) {
    const QTransform up = QTransform::fromScale(256, 256),
                     down = QTransform::fromScale(1 / 256.0, 1 / 256.0);
    return down.map(up.map(a).united(up.map(b)));
}

QPainterPath subtracted(const QPainterPath& a, const QPainterPath& b) {
    const QTransform up = QTransform::fromScale(256, 256),
                     down = QTransform::fromScale(1 / 256.0, 1 / 256.0);
    return down.map(up.map(a).subtracted(up.map(b)));
}

QPainterPath gearOutline() {
    constexpr int teeth = 8;
    constexpr double tip = 0.48, root = 0.385;
    constexpr double tipHalf = 8.5, rootHalf = 14.0;  // degrees
    QPolygonF polygon;
    // Each tooth adds four points, root, tip, tip, root, with centres 45 degrees apart. The tooth
    // at 45 has its roots at 31 and 59 and its tips at 36.5 and 53.5; the next one starts at 76,
    // which leaves a 17 degree valley.
    for (int i = 0; i < teeth; ++i) {
        const double centre = i * 360.0 / teeth;
        for (auto [radius, angle] :
             {std::pair{root, centre - rootHalf}, std::pair{tip, centre - tipHalf},
              std::pair{tip, centre + tipHalf}, std::pair{root, centre + rootHalf}}) {
            const double a = angle * std::numbers::pi / 180.0;
            polygon << QPointF(0.5 + radius * std::cos(a), 0.5 + radius * std::sin(a));
        }
    }
    polygon << polygon.front();
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

QPainterPath buildSymbol(std::string_view name, double w) {
    QPainterPath area;
    // Parts overlap where strokes cross. The default odd-even rule would turn those overlaps into
    // holes.
    area.setFillRule(Qt::WindingFill);
    auto add = [&area](const QPainterPath& part) { area.addPath(part); };
    const QPointF c(0.5, 0.5);

    if (name == "info.circle") {
        // The radius is reduced by half the stroke so that the ring's outer edge stays at 0.5 for
        // every weight.
        add(stroked(circle(c, 0.5 - w / 2), w));
        add(circle(QPointF(0.5, 0.29), w * 0.8));
        add(stroked(polyline({{0.43, 0.44}, {0.5, 0.44}, {0.5, 0.73}}), w));
        add(stroked(segment({0.41, 0.73}, {0.59, 0.73}), w));
    } else if (name == "gearshape") {
        add(stroked(gearOutline(), w));
        add(stroked(circle(c, 0.14), w));
    } else if (name == "gearshape.fill") {
        // The added stroke grows the body outwards by 0.3 of w and rounds the teeth, so the weight
        // shows in a solid shape too. The hole stays the same size.
        const QPainterPath gear = united(gearOutline(), stroked(gearOutline(), w * 0.6));
        area = subtracted(gear, circle(c, 0.14));
    } else if (name == "power") {
        QPainterPath arc;
        const QRectF box(0.5 - 0.36, 0.55 - 0.36, 0.72, 0.72);
        // Qt measures these angles anticlockwise from three o'clock. Starting at 125 and sweeping
        // 290 ends at 55, leaving a 70 degree gap centred on the top for the vertical bar.
        arc.arcMoveTo(box, 125);
        arc.arcTo(box, 125, 290);
        add(stroked(arc, w * 1.1));
        add(stroked(segment({0.5, 0.08}, {0.5, 0.5}), w * 1.1));
    } else if (name == "arrow.down") {
        add(stroked(segment({0.5, 0.1}, {0.5, 0.9}), w * 1.2));
        add(stroked(polyline({{0.2, 0.6}, {0.5, 0.9}, {0.8, 0.6}}), w * 1.2));
    } else if (name == "arrow.up") {
        add(stroked(segment({0.5, 0.9}, {0.5, 0.1}), w * 1.2));
        add(stroked(polyline({{0.2, 0.4}, {0.5, 0.1}, {0.8, 0.4}}), w * 1.2));
    } else if (name == "xmark.circle.fill") {
        QPainterPath cross = stroked(segment({0.34, 0.34}, {0.66, 0.66}), w * 1.15);
        cross.addPath(stroked(segment({0.66, 0.34}, {0.34, 0.66}), w * 1.15));
        area = subtracted(circle(c, 0.5), cross);
    } else if (name == "exclamationmark.triangle.fill") {
        QPainterPath triangle = polyline({{0.5, 0.08}, {0.95, 0.88}, {0.05, 0.88}});
        triangle.closeSubpath();
        // A stroke of 0.1 rounds the corners and adds 0.05 on each side, which takes the lower
        // corners from 0.05 and 0.95 out to the edges of the unit square.
        const QPainterPath rounded = united(triangle, stroked(triangle, 0.1));
        QPainterPath mark = stroked(segment({0.5, 0.36}, {0.5, 0.6}), w * 1.2);
        mark.addPath(circle(QPointF(0.5, 0.75), w * 0.75));
        area = subtracted(rounded, mark);
    } else if (name == "globe") {
        const double r = 0.5 - w / 2;
        add(stroked(circle(c, r), w));
        QPainterPath meridian;
        meridian.addEllipse(c, r * 0.45, r);
        add(stroked(meridian, w * 0.85));
        add(stroked(segment({0.5, 0.5 - r}, {0.5, 0.5 + r}), w * 0.85));
        add(stroked(segment({0.5 - r, 0.5}, {0.5 + r, 0.5}), w * 0.85));
        for (double dy : {-0.52 * r, 0.52 * r}) {
            // Half the chord of the circle at height dy, by Pythagoras: about 0.854 of r at 0.52
            // of r. The factor 0.94 shortens it so the round caps end within the outer ring.
            const double half = std::sqrt(r * r - dy * dy) * 0.94;
            add(stroked(segment({0.5 - half, 0.5 + dy}, {0.5 + half, 0.5 + dy}), w * 0.85));
        }
    } else if (name == "waveform.path.ecg") {
        add(stroked(polyline({{0.04, 0.55},
                              {0.24, 0.55},
                              {0.32, 0.38},
                              {0.42, 0.78},
                              {0.53, 0.12},
                              {0.63, 0.9},
                              {0.71, 0.48},
                              {0.78, 0.55},
                              {0.96, 0.55}}),
                    w));
    } else {
        return {};
    }
    return area;
}

const QPainterPath* symbolPath(std::string_view name, Weight weight) {
    // Checked first so that unknown names never add an entry to the cache.
    if (!hasSymbol(name)) return nullptr;
    static std::map<std::pair<std::string, Weight>, QPainterPath> cache;  // GUI thread only
    auto key = std::pair{std::string(name), weight};
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, buildSymbol(name, strokeFor(weight))).first;
    // The pointer stays valid, since a std::map doesn't move its elements on insertion and nothing
    // here erases them.
    return &it->second;
}

}  // namespace

const std::vector<std::string_view>& symbolNames() {
    // A new symbol needs both an entry here and a branch in buildSymbol. With the entry alone, an
    // empty path would be cached and drawSymbol would return true without painting.
    static const std::vector<std::string_view> names = {
        "info.circle",
        "gearshape",
        "power",
        "arrow.down",
        "arrow.up",
        "xmark.circle.fill",
        "exclamationmark.triangle.fill",
        "globe",
        "gearshape.fill",
        "waveform.path.ecg",
    };
    return names;
}

bool hasSymbol(std::string_view name) {
    const auto& names = symbolNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

double symbolSide(double fontSize) {
    // Rounds to the nearest half pixel: a 13 pixel font gives 15.6, which becomes 15.5.
    return std::round(fontSize * 1.2 * 2) / 2;
}

bool drawSymbol(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& colour,
                Weight weight) {
    const QPainterPath* path = symbolPath(name, weight);
    if (!path) return false;
    const double side = std::min(rect.width(), rect.height());
    // A known name in an empty rectangle still counts as success; false is kept for unknown names.
    if (side <= 0) return true;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves to the corner of the centred square before scaling, so the offset is in the caller's
    // units. A 40 by 20 rectangle at the origin gives side 20 and offset (10, 0).
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side, side);
    painter.fillPath(*path, colour);
    painter.restore();
    return true;
}

QPixmap symbolPixmap(std::string_view name, double side, const QColor& colour,
                     double devicePixelRatio, Weight weight) {
    if (!hasSymbol(name) || side <= 0) return {};
    // Rounded up so the symbol isn't cut off: side 15.5 at ratio 1.25 needs 19.375 pixels and gets
    // 20.
    const int pixels = static_cast<int>(std::ceil(side * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    // Must come before the painter is created, so that drawing below is in logical pixels.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawSymbol(painter, name, QRectF(0, 0, side, side), colour, weight);
    return pixmap;
}

}  // namespace zorvik::tk
