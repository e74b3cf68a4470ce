/*
 * Paints one tile by hand: two text lines, a level bar and a detail line, stacked downwards with
 * equal gaps. setContent stores the figures and asks for a repaint; paintEvent later reads them,
 * fits the text to the widget's width through fitText and colours the bar through roleColor.
 * sizeHint, barRect and paintEvent work out the same vertical stack from the unshrunk fonts, so a
 * change of order, gap or font in one has to be made in the others.
 */
#include "views/MetricTile.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "views/Toolkit.h"

namespace zorvik {
namespace {

constexpr double spacing = 4;
constexpr double barHeight = 4;

double lineHeight(const QFont& font) {
    return std::ceil(QFontMetricsF(font).height());
}

}  // namespace

QColor roleColor(ColorRole role, double opacity) {
    switch (role) {
        case ColorRole::clear:
            return QColor(0, 0, 0, 0);
        case ColorRole::primary:
            return tk::primary(opacity);
        case ColorRole::secondary:
            return tk::withOpacity(tk::label(tk::Level::secondary), opacity);
        case ColorRole::tertiary:
            return tk::withOpacity(tk::label(tk::Level::tertiary), opacity);
        case ColorRole::red:
            return tk::withOpacity(tk::system(tk::Tint::red), opacity);
        case ColorRole::orange:
            return tk::withOpacity(tk::system(tk::Tint::orange), opacity);
        case ColorRole::green:
            return tk::withOpacity(tk::system(tk::Tint::green), opacity);
        case ColorRole::blue:
            return tk::withOpacity(tk::system(tk::Tint::blue), opacity);
        case ColorRole::purple:
            return tk::withOpacity(tk::system(tk::Tint::purple), opacity);
    }
    // Reached by a role that has no case above, which is then drawn as primary.
    return tk::primary(opacity);
}

FittedText fitText(const QString& text, const QFont& font, double width, double minimumScale) {
    const double natural = tk::textWidth(font, text);
    // Empty text has no width and leaves here, so the division below never sees a zero.
    if (natural <= width || natural <= 0) return {font, text};
    // Font sizes do not scale widths exactly (hinting): approach the width in a few steps.
    QFont shrunk = font;
    // Text 80 wide in a width of 60 starts at 0.75. With a minimum of 1.0 the font cannot shrink:
    // one try, then the cut.
    double scale = std::max(width / natural, minimumScale);
    for (int step = 0; step < 8; ++step) {
        // Scales the original size, not the last try, so the scale stays comparable with the
        // minimum. The font must be sized in points, as pointSizeF() is -1 for one sized in
        // pixels.
        shrunk.setPointSizeF(font.pointSizeF() * scale);
        const double measured = tk::textWidth(shrunk, text);
        if (measured <= width) return {shrunk, text};
        if (scale <= minimumScale) break;
        // Corrects by the measured error and aims half a percent under. If 0.75 measured 61 for a
        // width of 60, the next try is about 0.734.
        scale = std::max(scale * width / measured * 0.995, minimumScale);
    }
    // Still too wide at the smallest size: cut the end.
    const QString ellipsis = QStringLiteral("…");
    QString cut = text;
    while (!cut.isEmpty() && tk::textWidth(shrunk, cut + ellipsis) > width) cut.chop(1);
    // When not even the ellipsis fits, the text becomes empty.
    return {shrunk,
            cut.isEmpty() && tk::textWidth(shrunk, ellipsis) > width ? QString() : cut + ellipsis};
}

MetricTile::MetricTile(QWidget* parent)
    : QWidget(parent),
      captionFont_(tk::font(9, tk::Weight::semibold)),
      valueFont_(tk::font(17, tk::Weight::semibold, tk::Design::rounded, true)),
      detailFont_(tk::font(8.5)) {
    tk::setAccessibleRole(this, QAccessible::StaticText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void MetricTile::setContent(const TileContent& content) {
    if (content == content_) return;
    content_ = content;
    setAccessibleName(QString::fromStdString(tileAccessibleName(content_)));
    update();
}

QSize MetricTile::sizeHint() const {
    const double height = lineHeight(captionFont_) + spacing + lineHeight(valueFont_) + spacing +
                          barHeight + spacing + lineHeight(detailFont_);
    // Three text lines plus 16 for the bar and the three gaps.
    return {80, static_cast<int>(std::ceil(height))};
}

QSize MetricTile::minimumSizeHint() const {
    // Lets a layout squeeze the tile sideways, where the text can shrink, but not in height, where
    // lines would be clipped.
    return {10, sizeHint().height()};
}

QRectF MetricTile::barRect() const {
    const double top = lineHeight(captionFont_) + spacing + lineHeight(valueFont_) + spacing;
    return QRectF(0, top, width(), barHeight);
}

QRectF MetricTile::fillRect() const {
    QRectF bar = barRect();
    bar.setWidth(bar.width() * barFill(content_.fraction));
    return bar;
}

QColor MetricTile::fillColour() const {
    return roleColor(barColor(content_.fraction, content_.tint));
}

void MetricTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double w = width();
    double y = 0;

    auto drawLine = [&](const QString& text, const QFont& font, const QColor& colour,
                        double minimumScale) {
        const auto fitted = fitText(text, font, w, minimumScale);
        // Taken from the unshrunk font, so shrinking one line does not move those below.
        const double height = lineHeight(font);
        const QFontMetricsF metrics(fitted.font);
        // Shrunk text keeps the line's height and sits on the same centre line.
        const double baseline = y + (height - metrics.height()) / 2 + metrics.ascent();
        painter.setPen(colour);
        tk::drawText(painter, QPointF(0, baseline), fitted.text, fitted.font);
        y += height + spacing;
    };

    drawLine(QString::fromStdString(content_.title), captionFont_, tk::label(tk::Level::secondary),
             1.0);
    drawLine(QString::fromStdString(content_.value), valueFont_, tk::label(tk::Level::primary),
             0.65);

    tk::fillCapsule(painter, barRect(), tk::primary(0.09));
    if (const QRectF fill = fillRect(); fill.width() > 0)
        tk::fillCapsule(painter, fill, fillColour());
    // Steps over the bar, which drawLine knows nothing of: a bar from 41 to 45 puts the detail
    // line at 49.
    y = barRect().bottom() + spacing;

    drawLine(QString::fromStdString(content_.detail), detailFont_, tk::label(tk::Level::tertiary),
             0.8);
}

}  // namespace zorvik
