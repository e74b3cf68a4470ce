/*
 * Provides the shared drawing and widget helpers of the views: fonts sized in pixels,
 * palette-based colours, shapes, vector symbols, hover and accessibility hooks, and small widgets
 * built from them. Colours are worked out from the current palette when asked for, so painting
 * code follows a change of look at its next repaint, while labels and links, which store their
 * colour, are recoloured by an event filter. Symbols are built once per name and weight in a unit
 * square, cached, and scaled when drawn. The cache and the other function-local statics are shared
 * by the whole application, and helper objects attached to a widget are its children and go with
 * it.
 */
#include "views/Toolkit.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QScreen>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

namespace zorvik::tk {

namespace {

// Falls back to 96 when there is no screen or it reports no usable value, so the font sizes never
// divide by zero.
double logicalDpi() {
    if (auto* screen = QGuiApplication::primaryScreen()) {
        const double dpi = screen->logicalDotsPerInchY();
        if (dpi > 0) return dpi;
    }
    return 96.0;
}

}  // namespace

// ---- Fonts ------------------------------------------------------------------------------

QFont font(double size, Weight weight, Design design, bool tabularDigits) {
    // The size is in pixels: at 96 dpi, 10.5 becomes 10.5 * 72 / 96 = 7.875 points. An integer
    // pixel size would lose the half.
    QFont f = design == Design::monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                           : QGuiApplication::font();
    // Qt turns points into pixels with the logical DPI; going through it keeps fractions.
    f.setPointSizeF(size * 72.0 / logicalDpi());
    switch (weight) {
        case Weight::regular:
            f.setWeight(QFont::Normal);
            break;
        case Weight::medium:
            f.setWeight(QFont::Medium);
            break;
        case Weight::semibold:
            f.setWeight(QFont::DemiBold);
            break;
        case Weight::bold:
            f.setWeight(QFont::Bold);
            break;
    }
    // Tabular digits: kerning off (it would pull digit pairs together) and equal digit cells
    // in textWidth / drawText. No rounded face ships with common desktops: the standard
    // face stands in for the rounded design.
    f.setKerning(!tabularDigits);
    return f;
}

// Reverses the conversion in font(): 7.875 points at 96 dpi give 10.5 again. A font set by pixel
// size has no point size, so that case is answered first.
double fontSize(const QFont& f) {
    if (f.pixelSize() > 0) return f.pixelSize();
    return f.pointSizeF() * logicalDpi() / 72.0;
}

// The kerning flag doubles as the mark for tabular digits, so a font from elsewhere with kerning
// off is also measured and drawn in digit cells.
bool hasTabularDigits(const QFont& f) {
    return !f.kerning();
}

namespace {

// The widest of the ten digits sets the cell, so no digit from 0 to 9 overflows it.
double digitCell(const QFontMetricsF& metrics) {
    double widest = 0;
    for (QChar c = u'0'; c <= u'9'; c = QChar(c.unicode() + 1)) {
        widest = std::max(widest, metrics.horizontalAdvance(c));
    }
    return widest;
}

// Splits `text` into runs of digits and non-digits and calls `visit(run, isDigits)`.
template <typename Visit>
void forEachRun(const QString& text, Visit visit) {
    // Each run takes at least the character at start, since that one defines the kind, so the loop
    // moves on every time. "12:5" gives "12", ":" and "5"; an empty text gives no visit.
    qsizetype start = 0;
    while (start < text.size()) {
        const bool digits = text[start].isDigit();
        qsizetype end = start;
        while (end < text.size() && text[end].isDigit() == digits) ++end;
        visit(text.mid(start, end - start), digits);
        start = end;
    }
}

}  // namespace

// Has to split and add up the text the same way as drawText, or measured layouts and drawn text
// drift apart. With a cell of 8 and a colon 3 wide, "1:23" measures 8 + 3 + 16 = 27, whatever the
// digits are.
double textWidth(const QFont& f, const QString& text) {
    const QFontMetricsF metrics(f);
    if (!hasTabularDigits(f)) return metrics.horizontalAdvance(text);
    const double cell = digitCell(metrics);
    double width = 0;
    forEachRun(text, [&](const QString& run, bool digits) {
        width += digits ? cell * run.size() : metrics.horizontalAdvance(run);
    });
    return width;
}

// The origin is the left end of the baseline, not the top left corner. Returns the width used, so
// a caller can place the next piece after it.
double drawText(QPainter& painter, QPointF origin, const QString& text, const QFont& f) {
    painter.save();
    painter.setFont(f);
    const QFontMetricsF metrics(f, painter.device());
    double x = origin.x();
    if (!hasTabularDigits(f)) {
        painter.drawText(QPointF(x, origin.y()), text);
        x += metrics.horizontalAdvance(text);
    } else {
        const double cell = digitCell(metrics);
        forEachRun(text, [&](const QString& run, bool digits) {
            if (!digits) {
                painter.drawText(QPointF(x, origin.y()), run);
                x += metrics.horizontalAdvance(run);
                return;
            }
            for (QChar c : run) {
                const double advance = metrics.horizontalAdvance(c);
                // Centres a narrow digit in its cell: one 4 wide in a cell of 8 starts 2 further
                // right. The position then moves by the whole cell, so changing numbers keep their
                // columns.
                painter.drawText(QPointF(x + (cell - advance) / 2, origin.y()), QString(c));
                x += cell;
            }
        });
    }
    painter.restore();
    return x - origin.x();
}

// ---- Colours ----------------------------------------------------------------------------

bool isDark(const QPalette& palette) {
    // Judges by the window colour, so it works for any palette, not only the two built here. Their
    // windows have lightness 37 (dark) and 242 (light).
    return palette.color(QPalette::Window).lightness() < 128;
}
bool isDark() {
    return isDark(QGuiApplication::palette());
}

QColor withOpacity(QColor colour, double opacity) {
    // Multiplies the alpha the colour already has: 0.5 applied to a half transparent colour gives
    // 0.25. The clamp keeps factors above 1 or below 0 in range.
    colour.setAlphaF(static_cast<float>(std::clamp(colour.alphaF() * opacity, 0.0, 1.0)));
    return colour;
}

QColor primary(double opacity, const QPalette& palette) {
    return withOpacity(palette.color(QPalette::WindowText), opacity);
}
QColor primary(double opacity) {
    return primary(opacity, QGuiApplication::palette());
}

// Levels are the palette's text colour at falling opacity, so they keep their ranking on light and
// dark windows alike.
QColor label(Level level, const QPalette& palette) {
    const bool dark = isDark(palette);
    switch (level) {
        case Level::primary:
            return primary(0.85, palette);
        case Level::secondary:
            return primary(dark ? 0.55 : 0.5, palette);
        case Level::tertiary:
            return primary(dark ? 0.25 : 0.26, palette);
        case Level::quaternary:
            return primary(0.1, palette);
    }
    return primary(0.85, palette);
}
QColor label(Level level) {
    return label(level, QGuiApplication::palette());
}

QColor system(Tint tint, bool dark) {
    switch (tint) {
        case Tint::red:
            return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
        case Tint::orange:
            return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
        case Tint::green:
            return dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
        case Tint::blue:
            return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
        case Tint::purple:
            return dark ? QColor(191, 90, 242) : QColor(175, 82, 222);
    }
    return QColor(Qt::black);
}
QColor system(Tint tint) {
    return system(tint, isDark());
}

QColor accent(const QPalette& palette) {
    return system(Tint::blue, isDark(palette));
}
QColor accent() {
    return accent(QGuiApplication::palette());
}

// An ink that is not a Level has to be a Tint, since std::get throws otherwise. Both branches read
// the application's palette, so a palette set on a single widget has no effect here.
QColor colour(Ink ink) {
    if (const auto* level = std::get_if<Level>(&ink)) return label(*level);
    return system(std::get<Tint>(ink));
}

// ---- Looks ------------------------------------------------------------------------------

namespace {

// The table of colours both looks come from.
struct LookColours {
    // The tables below fill these fields by position, so a change of order here has to be made in
    // both of them. Note that mid comes before dark.
    QColor window, text, base, alternateBase, button, light, mid, dark, shadow, toolTip;
};

const LookColours& lookColours(Look look) {
    static const LookColours light{
        QColor(242, 242, 242), QColor(0, 0, 0),       QColor(255, 255, 255), QColor(245, 245, 245),
        QColor(236, 236, 236), QColor(255, 255, 255), QColor(190, 190, 190), QColor(160, 160, 160),
        QColor(110, 110, 110), QColor(255, 255, 240)};
    static const LookColours dark{QColor(36, 36, 38), QColor(255, 255, 255), QColor(28, 28, 30),
                                  QColor(44, 44, 46), QColor(58, 58, 60),    QColor(80, 80, 82),
                                  QColor(48, 48, 50), QColor(20, 20, 22),    QColor(0, 0, 0),
                                  QColor(44, 44, 46)};
    return look == Look::dark ? dark : light;
}

}  // namespace

// The constructor takes its colours by position too, with dark before mid, unlike LookColours. The
// roles it has no argument for follow one by one; setColor without a group sets a role for all
// groups, and the Disabled entries then fade the text in that group alone.
QPalette palette(Look look) {
    const LookColours& c = lookColours(look);
    const bool dark = look == Look::dark;
    QPalette p(c.text, c.button, c.light, c.dark, c.mid, c.text, system(Tint::red, dark), c.base,
               c.window);
    p.setColor(QPalette::AlternateBase, c.alternateBase);
    p.setColor(QPalette::Shadow, c.shadow);
    p.setColor(QPalette::Highlight, system(Tint::blue, dark));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, system(Tint::blue, dark));
    p.setColor(QPalette::LinkVisited, system(Tint::purple, dark));
    p.setColor(QPalette::ToolTipBase, c.toolTip);
    p.setColor(QPalette::ToolTipText, c.text);
    p.setColor(QPalette::PlaceholderText, withOpacity(c.text, 0.4));
    p.setColor(QPalette::Disabled, QPalette::WindowText, withOpacity(c.text, 0.35));
    p.setColor(QPalette::Disabled, QPalette::Text, withOpacity(c.text, 0.35));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, withOpacity(c.text, 0.35));
    return p;
}

// The first call saves the palette in force at that moment, and an empty look brings it back
// later. The first call therefore has to come before anything else replaces the application's
// palette, or the replacement would be taken for the platform's own.
void applyLook(std::optional<Look> look) {
    static std::optional<QPalette> platformPalette;
    if (!platformPalette) platformPalette = QGuiApplication::palette();
    QApplication::setPalette(look ? palette(*look) : *platformPalette);
}

// ---- Shapes -----------------------------------------------------------------------------

QPainterPath capsulePath(const QRectF& rect) {
    QPainterPath path;
    // Half the shorter side makes the ends full half circles: a 100 by 20 rect gets radius 10. A
    // square becomes a circle.
    const double radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath roundedRectPath(const QRectF& rect, double radius) {
    QPainterPath path;
    // std::clamp needs an upper bound not below the lower one, so the rect must not have a
    // negative side.
    radius = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (radius <= 0) {
        path.addRect(rect);
        return path;
    }
    // Each corner starts a little before a circular one would and bends more gently, so the
    // curvature grows smoothly out of the straight side. The lead is capped so neighbouring
    // corners never overlap.
    const double lead = std::min(radius * 1.28, std::min(rect.width(), rect.height()) / 2);
    const double pull = lead * 0.36;  // distance of the control points from the corner
    const double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    // Runs clockwise from the top left; each line ends where the next corner's curve begins.
    path.moveTo(l + lead, t);
    path.lineTo(r - lead, t);
    path.cubicTo(r - pull, t, r, t + pull, r, t + lead);
    path.lineTo(r, b - lead);
    path.cubicTo(r, b - pull, r - pull, b, r - lead, b);
    path.lineTo(l + lead, b);
    path.cubicTo(l + pull, b, l, b - pull, l, b - lead);
    path.lineTo(l, t + lead);
    path.cubicTo(l, t + pull, l + pull, t, l + lead, t);
    path.closeSubpath();
    return path;
}

// The fill helpers save and restore the painter, so the antialiasing hint does not leak into the
// caller's later drawing.
void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(capsulePath(rect), colour);
    painter.restore();
}

void fillRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRectPath(rect, radius), colour);
    painter.restore();
}

void drawFocusRing(QPainter& painter, const QRectF& rect, double radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(accent(), 2));
    // A pen 2 wide reaches 1 to each side of its path. Moving the path in by 1 keeps the whole
    // ring inside rect, where a widget's edge cannot clip it, and the radius shrinks by the same 1
    // to stay parallel to the outer edge.
    painter.drawPath(roundedRectPath(rect.adjusted(1, 1, -1, -1), std::max(0.0, radius - 1)));
    painter.restore();
}

void fillCircle(QPainter& painter, const QRectF& rect, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addEllipse(rect);
    painter.fillPath(path, colour);
    painter.restore();
}

// ---- Symbols ----------------------------------------------------------------------------
//
// Every symbol is an area in the unit square (y down), built from stroked lines and filled
// shapes; ".fill" symbols cut their marks out of a solid shape.

namespace {

// Widths are fractions of the symbol's side: 0.075 on a symbol 16 wide is a line of 1.2.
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

// Turns a line into the area it covers, so that all symbols can be filled with one colour and
// combined with each other.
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
    // Both shapes go up by the same factor and the result comes back down, so the caller stays in
    // unit coordinates.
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
    for (int i = 0; i < teeth; ++i) {
        // Each tooth takes 45 degrees. Tooth 0 rises from -14 to -8.5 degrees, is flat at the tip
        // up to 8.5 and is back at the root at 14; the next starts at 31, which leaves a gap of 17
        // degrees between them.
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

// A name without a branch gives an empty path. A new symbol needs a branch here and an entry in
// symbolNames, because symbolPath asks that list first.
QPainterPath buildSymbol(std::string_view name, double w) {
    QPainterPath area;
    // Parts overlap where strokes cross. Winding fill keeps those spots solid; the default
    // odd-even rule could turn them into holes.
    area.setFillRule(Qt::WindingFill);
    auto add = [&area](const QPainterPath& part) { area.addPath(part); };
    const QPointF c(0.5, 0.5);

    if (name == "info.circle") {
        // The radius is reduced by half the stroke so that the ring's outer edge just touches the
        // unit square.
        add(stroked(circle(c, 0.5 - w / 2), w));
        add(circle(QPointF(0.5, 0.29), w * 0.8));
        add(stroked(polyline({{0.43, 0.44}, {0.5, 0.44}, {0.5, 0.73}}), w));
        add(stroked(segment({0.41, 0.73}, {0.59, 0.73}), w));
    } else if (name == "gearshape") {
        add(stroked(gearOutline(), w));
        add(stroked(circle(c, 0.14), w));
    } else if (name == "gearshape.fill") {
        // The added stroke makes the solid gear 0.3 * w larger all round and rounds its corners,
        // before the hub is cut out.
        const QPainterPath gear = united(gearOutline(), stroked(gearOutline(), w * 0.6));
        area = subtracted(gear, circle(c, 0.14));
    } else if (name == "power") {
        QPainterPath arc;
        const QRectF box(0.5 - 0.36, 0.55 - 0.36, 0.72, 0.72);
        arc.arcMoveTo(box, 125);
        // Angles run anticlockwise from three o'clock. Starting at 125 and sweeping 290 ends at
        // 415, which is 55, so a gap of 70 degrees stays open around the top for the vertical bar.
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
        // The stroke of 0.1 adds 0.05 on every side and rounds the corners. The base points at
        // 0.05 and 0.95 leave just that much room to the square's edges.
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
            // Half the chord of the circle at height dy, cut by 6 percent so that the line ends
            // inside the ring's stroke instead of poking through it. At regular weight r is
            // 0.4625, dy about 0.24 and half about 0.37.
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

// Gives null for an unknown name, otherwise a pointer into the cache. The pointer stays valid
// because inserting into a std::map does not move its entries and nothing here removes them.
const QPainterPath* symbolPath(std::string_view name, Weight weight) {
    if (!hasSymbol(name)) return nullptr;
    static std::map<std::pair<std::string, Weight>, QPainterPath> cache;  // GUI thread only
    auto key = std::pair{std::string(name), weight};
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, buildSymbol(name, strokeFor(weight))).first;
    return &it->second;
}

}  // namespace

const std::vector<std::string_view>& symbolNames() {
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
    // Rounds to the nearest half pixel: 9 gives 10.8 and then 11, 10.5 gives 12.6 and then 12.5.
    return std::round(fontSize * 1.2 * 2) / 2;
}

bool drawSymbol(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& colour,
                Weight weight) {
    const QPainterPath* path = symbolPath(name, weight);
    // The result tells whether the name is known, not whether something was painted: an empty rect
    // still returns true.
    if (!path) return false;
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0) return true;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Places the largest square that fits in the middle of rect, so the symbol is never stretched.
    // In a 20 by 10 rect it is 10 wide and starts 5 from the left. The scale then maps the unit
    // square onto it.
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side, side);
    painter.fillPath(*path, colour);
    painter.restore();
    return true;
}

QPixmap symbolPixmap(std::string_view name, double side, const QColor& colour,
                     double devicePixelRatio, Weight weight) {
    if (!hasSymbol(name) || side <= 0) return {};
    // Rounded up so that the last partial pixel is not cut off: 11 at a ratio of 1.5 is 16.5, so
    // the pixmap is 17 wide.
    const int pixels = static_cast<int>(std::ceil(side * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    // Set before the painter is opened, so that drawing below uses logical units and side needs no
    // scaling. The transparent fill is needed because a new pixmap has undefined content.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawSymbol(painter, name, QRectF(0, 0, side, side), colour, weight);
    return pixmap;
}

// ---- Interaction ------------------------------------------------------------------------

namespace {

// Turns enter and leave events into one call per change. Once WA_Hover is set, a widget can get
// both Enter and HoverEnter for the same move, and inside_ lets only the first through. The
// callback is called without a check, so it must not be empty.
class HoverWatcher final : public QObject {
  public:
    HoverWatcher(QWidget* widget, std::function<void(bool)> callback)
        : QObject(widget), callback_(std::move(callback)) {
        widget->setAttribute(Qt::WA_Hover);
        widget->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter) {
            if (!inside_) {
                inside_ = true;
                callback_(true);
            }
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave) {
            if (inside_) {
                inside_ = false;
                callback_(false);
            }
        }
        // The base class returns false, so the widget still handles the event itself.
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void(bool)> callback_;
    bool inside_ = false;
};

}  // namespace

void onHover(QWidget* widget, std::function<void(bool)> callback) {
    // The widget is the watcher's parent and deletes it, so there is nothing to keep or free here.
    new HoverWatcher(widget, std::move(callback));
}

void setHelp(QWidget* widget, const QString& text) {
    widget->setToolTip(text);
    // A button that shows only a symbol has no text of its own, so the hint also serves as its
    // name for screen readers.
    widget->setAccessibleName(text);
}

void applyShadow(QWidget* widget, const QColor& colour, double blurRadius, QPointF offset) {
    auto* effect = new QGraphicsDropShadowEffect(widget);
    effect->setColor(colour);
    effect->setBlurRadius(blurRadius);
    effect->setOffset(offset);
    // The widget takes ownership of the effect and deletes the one it had, so a second call
    // replaces the shadow.
    widget->setGraphicsEffect(effect);
}

// ---- Accessibility ----------------------------------------------------------------------

namespace {

const char* const roleProperty = "zorvikAccessibleRole";

// A widget with a given role; a button among them (a link drawn as text) keeps its press.
class RoleWidget final : public QAccessibleWidget {
  public:
    RoleWidget(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    QString text(QAccessible::Text t) const override {
        // A static text reads its name as its value too (some readers read only that).
        if (t == QAccessible::Value && role() == QAccessible::StaticText)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // The role given here need not be a button's, so the press action is added by looking at
        // the widget itself. doAction makes the same check, which keeps the listed and the working
        // actions in step.
        if (button()) names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& action) override {
        if (action == pressAction() && button()) return button()->click();
        QAccessibleWidget::doAction(action);
    }

  private:
    QAbstractButton* button() const { return qobject_cast<QAbstractButton*>(widget()); }
};

// Returning null leaves the object to Qt's other factories, so only widgets marked by
// setAccessibleRole get a RoleWidget.
QAccessibleInterface* roleFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    const QVariant role = widget->property(roleProperty);
    if (!role.isValid()) return nullptr;
    return new RoleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
    // The static's initialiser runs once, so the factory is installed with the first role and not
    // again for each widget.
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    (void)installed;
    // The role is read when the accessible interface is created, so set it before anything asks
    // for that interface.
    widget->setProperty(roleProperty, static_cast<int>(role));
}

// ---- Widgets ----------------------------------------------------------------------------

namespace {

// Mixes an ink again whenever the application's palette changes (light ↔ dark).
class InkKeeper final : public QObject {
  public:
    // The first colour is applied before the filter is installed, so a palette change made by
    // apply_ itself does not come back here.
    InkKeeper(QWidget* widget, Ink ink, std::function<void(const QColor&)> apply)
        : QObject(widget), ink_(ink), apply_(std::move(apply)) {
        apply_(colour(ink_));
        widget->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ApplicationPaletteChange ||
            event->type() == QEvent::PaletteChange) {
            const QColor now = colour(ink_);
            if (now != last_) {
                // last_ has to change before apply_ runs. For a label apply_ sets the widget's
                // palette, which sends another PaletteChange into this filter; it then finds the
                // same colour and stops there instead of recursing.
                last_ = now;
                apply_(now);
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    Ink ink_;
    std::function<void(const QColor&)> apply_;
    // Worked out from ink_, so it has to stay declared after it.
    QColor last_ = colour(ink_);
};

}  // namespace

SymbolView::SymbolView(QString name, double fontSize, Ink ink, Weight weight, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), fontSize_(fontSize), ink_(ink), weight_(weight) {
    // Widgets have whole pixel sizes, so a side of 12.5 gets a widget of 13. paintEvent centres
    // the exact side in it, 0.25 from each edge.
    const int side = static_cast<int>(std::ceil(symbolSide(fontSize_)));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

void SymbolView::setInk(Ink ink) {
    ink_ = ink;
    update();
}

// The name is not checked here; drawSymbol paints nothing for one it does not know. The size
// depends on the font size alone, so no new layout is needed.
void SymbolView::setSymbol(const QString& name) {
    name_ = name;
    update();
}

QSize SymbolView::sizeHint() const {
    const int side = static_cast<int>(std::ceil(symbolSide(fontSize_)));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double side = symbolSide(fontSize_);
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    drawSymbol(painter, name_.toStdString(), box, colour(ink_), weight_);
}

SymbolButton::SymbolButton(QString name, double symbolFontSize, double diameter, QWidget* parent)
    : QAbstractButton(parent),
      name_(std::move(name)),
      symbolFontSize_(symbolFontSize),
      diameter_(diameter) {
    const int side = static_cast<int>(std::ceil(diameter_));
    setFixedSize(side, side);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize SymbolButton::sizeHint() const {
    const int side = static_cast<int>(std::ceil(diameter_));
    return {side, side};
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF circleRect((width() - diameter_) / 2, (height() - diameter_) / 2, diameter_,
                            diameter_);
    // palette() is the widget's own member here, not the tk function of that name. The background
    // thus follows the button's palette, while the symbol's ink follows the application's.
    fillCircle(painter, circleRect, primary(backgroundOpacity_, palette()));
    const double side = symbolSide(symbolFontSize_);
    const QRectF box(circleRect.center().x() - side / 2, circleRect.center().y() - side / 2, side,
                     side);
    drawSymbol(painter, name_.toStdString(), box, colour(symbolInk_), weight_);
    // Drawn last so that the circle and the symbol do not cover it.
    if (hasFocus()) drawFocusRing(painter, circleRect, diameter_ / 2);
}

// Only the circle takes clicks, not the corners of the square widget. With diameter 20 the point
// (2, 2) is (-8, -8) from the centre, and 128 is more than 100, so it misses; (3, 10) gives 49 and
// hits.
bool SymbolButton::hitButton(const QPoint& pos) const {
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QPointF d = QPointF(pos) - centre;
    return d.x() * d.x() + d.y() * d.y() <= (diameter_ / 2) * (diameter_ / 2);
}

Divider::Divider(double opacity, QWidget* parent) : QWidget(parent), opacity_(opacity) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // opacity_ scales the basic 0.15, so 1 gives the normal line and 0.5 one at 0.075.
    painter.fillRect(rect(), primary(0.15 * opacity_, palette()));
}

QLabel* makeLabel(const QString& text, const QFont& f, Ink ink, QWidget* parent) {
    auto* widget = new QLabel(text, parent);
    widget->setFont(f);
    // The label's colour lives in its palette, so it has to be written again when the look
    // changes. The keeper belongs to the label, which means the captured pointer cannot outlive
    // it.
    new InkKeeper(widget, ink, [widget](const QColor& colour) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, colour);
        palette.setColor(QPalette::Text, colour);
        widget->setPalette(palette);
    });
    // Plain text keeps characters such as "<" in a message or a folder name from being read as
    // markup.
    widget->setTextFormat(Qt::PlainText);
    return widget;
}

QLabel* makeLink(const QString& text, const QString& url, const QFont& f, QWidget* parent) {
    auto* widget = new QLabel(parent);
    widget->setFont(f);
    widget->setTextFormat(Qt::RichText);
    widget->setTextInteractionFlags(Qt::TextBrowserInteraction);
    widget->setOpenExternalLinks(true);
    // Comes after setTextInteractionFlags, which sets a focus policy of its own and would
    // otherwise override this one.
    widget->setFocusPolicy(Qt::TabFocus);
    setAccessibleRole(widget, QAccessible::Link);
    // Gives screen readers the bare text instead of the HTML the label holds.
    widget->setAccessibleName(text);
    // The colour is part of the HTML, so a change of look has to build the text again. The first
    // text is set here too, as the keeper applies its colour at once.
    new InkKeeper(widget, Tint::blue, [widget, url, text](const QColor& colour) {
        widget->setText(
            QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>")
                .arg(url.toHtmlEscaped(), colour.name(), text.toHtmlEscaped()));
    });
    widget->setCursor(Qt::PointingHandCursor);
    return widget;
}

}  // namespace zorvik::tk
