/*
 * Turns load figures into the two pictures a status item can show: a line of styled text and a
 * square four-bar icon. Text goes from makeStatusTitle through titleSize, which measures, to
 * paintTitle, which draws; both take their fonts from titleFont, so the measured width fits what
 * is painted. Icons go through loadBars, which reduces each load to a step and a colour, and then
 * to renderLoadIcon, which sees only those bars. The functions keep no state between calls.
 */
#include "shell/item/TitleRenderer.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "views/Toolkit.h"

namespace zorvik {

// The plain text is derived from the composed runs, so the two cannot disagree. The loads are kept
// as given, unrounded, for the icon to be computed from later.
StatusTitle makeStatusTitle(std::optional<double> cpu, std::optional<double> gpu,
                            std::optional<double> ramPercent, std::optional<double> ssdPercent,
                            const std::string& machine) {
    StatusTitle title;
    title.runs = composeStatusTitle(cpu, gpu, ramPercent, ssdPercent, machine);
    title.plain = plainTitle(title.runs);
    title.loads = {cpu, gpu, ramPercent, ssdPercent};
    return title;
}

TitlePalette TitlePalette::forDarkBackground() {
    return {QColor(255, 255, 255, 235), QColor(255, 255, 255, 150),
            tk::system(tk::Tint::orange, true), tk::system(tk::Tint::red, true),
            QColor(0, 0, 0, 90)};
}

TitlePalette TitlePalette::forLightBackground() {
    return {QColor(0, 0, 0, 217), QColor(0, 0, 0, 128), tk::system(tk::Tint::orange, false),
            tk::system(tk::Tint::red, false), QColor(255, 255, 255, 110)};
}

QColor TitlePalette::colour(TitleColor role) const {
    switch (role) {
        case TitleColor::secondary:
            return secondary;
        case TitleColor::primary:
            return primary;
        case TitleColor::orange:
            return orange;
        case TitleColor::red:
            return red;
    }
    // Reached only by a value outside the enumerators, since the switch handles each of them
    // without a default.
    return primary;
}

QFont titleFont(TitleRunStyle style) {
    switch (style) {
        case TitleRunStyle::label:
            return tk::font(9, tk::Weight::semibold);
        case TitleRunStyle::value:
            // The last argument asks for tabular digits: a value going from 41 to 58 keeps its
            // width, so the title does not jitter.
            return tk::font(11, tk::Weight::semibold, tk::Design::standard, true);
        case TitleRunStyle::separator:
            return tk::font(11);
    }
    return tk::font(11);
}

namespace {

// Rise above the shared baseline in logical pixels. paintTitle subtracts it, because y grows
// downwards.
double raiseOf(TitleRunStyle style) {
    switch (style) {
        case TitleRunStyle::label:
            return 0.4;
        case TitleRunStyle::value:
            return 0.2;
        case TitleRunStyle::separator:
            return 0;
    }
    return 0;
}

}  // namespace

// Fractions are summed first and rounded up once: runs of 20.3 and 10.4 give 31, where rounding
// each would give 32. The height comes from the value font whatever the runs are, so an empty list
// has no width but still a full line's height.
QSizeF titleSize(const std::vector<TitleRun>& runs) {
    double width = 0;
    for (const auto& run : runs) {
        width += tk::textWidth(titleFont(run.style), QString::fromStdString(run.text));
    }
    const QFontMetricsF value(titleFont(TitleRunStyle::value));
    return {std::ceil(width), std::ceil(value.ascent() + value.descent())};
}

void paintTitle(QPainter& painter, const QRectF& box, const std::vector<TitleRun>& runs,
                const TitlePalette& palette) {
    // Worked example: in a box 24 high, with an ascent of 10 and a descent of 3, the baseline lies
    // (24 - 13) / 2 + 10 = 15.5 below the top.
    const QFontMetricsF value(titleFont(TitleRunStyle::value));
    // The value line is centred; every run shares its baseline, then rises by its offset.
    const double baseline =
        box.top() + (box.height() - (value.ascent() + value.descent())) / 2 + value.ascent();
    // The pen and render hints set below belong to the caller's painter; the matching restore
    // hands them back unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    double x = box.left();
    for (const auto& run : runs) {
        const QFont font = titleFont(run.style);
        const QString text = QString::fromStdString(run.text);
        const QPointF origin(x, baseline - raiseOf(run.style));
        if (palette.halo.alpha() > 0 && run.style != TitleRunStyle::separator) {
            // A one-pixel ring of the halo colour under the glyphs.
            painter.setPen(palette.halo);
            // The four offset copies must be drawn before the run itself, or they would cover it.
            // Their returned widths are ignored, so x advances once per run.
            for (auto [dx, dy] : {std::pair{-0.7, 0.0}, {0.7, 0.0}, {0.0, -0.7}, {0.0, 0.7}}) {
                tk::drawText(painter, origin + QPointF(dx, dy), text, font);
            }
        }
        painter.setPen(palette.colour(run.color));
        x += tk::drawText(painter, origin, text, font);
    }
    painter.restore();
}

// The image is sized in device pixels: runs 100 wide with padding 2, at height 22 and ratio 1.5,
// give 156 by 33. Rounding up keeps a fractional last column or row from being cut off.
QImage renderTitle(const std::vector<TitleRun>& runs, double height, double devicePixelRatio,
                   const TitlePalette& palette, double padding) {
    const QSizeF size = titleSize(runs);
    const double width = size.width() + 2 * padding;
    QImage image(static_cast<int>(std::ceil(width * devicePixelRatio)),
                 static_cast<int>(std::ceil(height * devicePixelRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that all drawing below is in logical pixels and scales
    // by itself.
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QImage has uninitialised pixels, so it has to be cleared before anything is blended
    // onto it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintTitle(painter, QRectF(padding, 0, size.width(), height), runs, palette);
    return image;
}

LoadBars loadBars(const std::array<std::optional<double>, 4>& loads) {
    LoadBars bars;
    for (std::size_t i = 0; i < loads.size(); ++i) {
        if (!loads[i]) continue;
        // NaN is caught first because clamp would pass it through and lround has no defined result
        // for it. It then counts as 0, and 150 counts as 100.
        const double load = std::isnan(*loads[i]) ? 0 : std::clamp(*loads[i], 0.0, 100.0);
        // A load of 50 gives step 9 of 18, and 74.9 gives 13.48, so 13. A load of 2 rounds to 0
        // and is lifted to 1 on the next line.
        const int level = static_cast<int>(std::lround(load * LoadBar::levels / 100));
        bars[i] = LoadBar{std::max(level, 1), loadColor(*loads[i])};
    }
    return bars;
}

QImage renderLoadIcon(const std::array<std::optional<double>, 4>& loads, int side,
                      double devicePixelRatio) {
    return renderLoadIcon(loadBars(loads), side, devicePixelRatio);
}

QImage renderLoadIcon(const LoadBars& bars, int side, double devicePixelRatio) {
    const int pixels = static_cast<int>(std::ceil(side * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // Margins and gaps are each an eleventh of the side, and the four bars share the rest. At side
    // 22 that is 2 and 2, bars (22 - 4 - 6) / 4 = 3 wide and 18 high, so one step is exactly one
    // pixel row.
    const double margin = side / 11.0;
    const double gap = side / 11.0;
    const double barWidth = (side - 2 * margin - 3 * gap) / 4;
    const double top = margin, bottom = side - margin;
    const double radius = barWidth / 3;
    const QColor track(128, 128, 128, 110);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const QRectF bar(margin + i * (barWidth + gap), top, barWidth, bottom - top);
        tk::fillRoundedRect(painter, bar, radius, track);
        if (!bars[i]) continue;
        // The fill grows from the bottom edge: at side 22, step 9 covers 9 of the 18 rows, from y
        // 11 to 20.
        const double filled = bar.height() * bars[i]->level / LoadBar::levels;
        const QRectF fill(bar.left(), bar.bottom() - filled, bar.width(), filled);
        // Blue stands for each title colour other than red and orange, so an ordinary load is blue
        // here even though its text is not.
        QColor colour = tk::system(tk::Tint::blue, false);
        switch (bars[i]->color) {
            case TitleColor::red:
                colour = tk::system(tk::Tint::red, false);
                break;
            case TitleColor::orange:
                colour = tk::system(tk::Tint::orange, false);
                break;
            default:
                break;
        }
        tk::fillRoundedRect(painter, fill, radius, colour);
    }
    return image;
}

}  // namespace zorvik
