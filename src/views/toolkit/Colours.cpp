#include "views/toolkit/Colours.h"

#include <QApplication>
#include <QGuiApplication>
#include <algorithm>

namespace zorvik::tk {

// ---- Colours ----------------------------------------------------------------------------

bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}
bool isDark() {
    return isDark(QGuiApplication::palette());
}

QColor withOpacity(QColor colour, double opacity) {
    colour.setAlphaF(static_cast<float>(std::clamp(colour.alphaF() * opacity, 0.0, 1.0)));
    return colour;
}

QColor primary(double opacity, const QPalette& palette) {
    return withOpacity(palette.color(QPalette::WindowText), opacity);
}
QColor primary(double opacity) {
    return primary(opacity, QGuiApplication::palette());
}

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

QColor colour(Ink ink) {
    if (const auto* level = std::get_if<Level>(&ink)) return label(*level);
    return system(std::get<Tint>(ink));
}

// ---- Looks ------------------------------------------------------------------------------

namespace {

// The table of colours both looks come from.
struct LookColours {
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

void applyLook(std::optional<Look> look) {
    static std::optional<QPalette> platformPalette;
    if (!platformPalette) platformPalette = QGuiApplication::palette();
    QApplication::setPalette(look ? palette(*look) : *platformPalette);
}

}  // namespace zorvik::tk
