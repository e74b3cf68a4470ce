/*
 * Creates fonts from sizes in logical pixels, and measures and draws text whose digits can share
 * one width. The kerning flag carries the tabular choice: font switches kerning off,
 * hasTabularDigits reads that back, and textWidth and drawText follow it. A font from elsewhere
 * with kerning off is therefore treated as tabular too. Both functions split text with forEachRun
 * and size digits with digitCell, so a change to the layout must be made in both.
 */
#include "views/toolkit/Type.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace zorvik::tk {

namespace {

// Falls back to 96 when there is no primary screen or it reports no positive DPI, so the divisions
// by it stay valid.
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
    // At 96 DPI a size of 13 becomes 9.75 points, and fontSize turns that back into 13.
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

double fontSize(const QFont& f) {
    // pixelSize is -1 for a font set in points, as those from font are, so they take the
    // conversion below.
    if (f.pixelSize() > 0) return f.pixelSize();
    return f.pointSizeF() * logicalDpi() / 72.0;
}

bool hasTabularDigits(const QFont& f) {
    return !f.kerning();
}

namespace {

// The widest of the ten digits sets the cell, so every digit fits.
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
    qsizetype start = 0;
    while (start < text.size()) {
        const bool digits = text[start].isDigit();
        // The first character always matches its own kind, so each run has at least one character
        // and the loop moves on. "12:05" gives "12", ":" and "05"; empty text gives no run.
        qsizetype end = start;
        while (end < text.size() && text[end].isDigit() == digits) ++end;
        visit(text.mid(start, end - start), digits);
        start = end;
    }
}

}  // namespace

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

double drawText(QPainter& painter, QPointF origin, const QString& text, const QFont& f) {
    painter.save();
    painter.setFont(f);
    // Metrics for the device being painted on, whose resolution can differ from the screen's.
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
                // Centres the digit in its cell: with a cell of 8 and an advance of 5 it is drawn
                // 1.5 further right, while x still moves on by 8.
                painter.drawText(QPointF(x + (cell - advance) / 2, origin.y()), QString(c));
                x += cell;
            }
        });
    }
    painter.restore();
    // The distance advanced, so a caller can place what follows.
    return x - origin.x();
}

}  // namespace zorvik::tk
