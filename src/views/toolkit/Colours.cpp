/*
 * Mixes the colours the views draw with, from a palette, a level or tint, and the current
 * contrast, and sets the application's palette. Overloads with fewer parameters fill in the
 * application's palette and currentContrast, then call the fuller ones. applyLook and
 * applyContrast store their choice in chosenLook and currentContrast, and both end in
 * applyAppearance, which picks the platform's palette or one built from the colour table.
 * colourPairs lists foregrounds and backgrounds with the contrast ratio each should reach, for a
 * given look and contrast, without changing the application's palette.
 */
#include "views/toolkit/Colours.h"

#include <QApplication>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>

namespace zorvik::tk {

namespace {
// What the desktop asked for last; every colour below is mixed for it.
Contrast currentContrast = Contrast::standard;
}  // namespace

Contrast contrast() {
    return currentContrast;
}

// ---- Colours ----------------------------------------------------------------------------

bool isDark(const QPalette& palette) {
    // Lightness runs from 0 to 255. The dark table's window (36, 36, 38) gives 37 and the light
    // one's 242, so both looks built here are recognised by their own palette.
    return palette.color(QPalette::Window).lightness() < 128;
}
bool isDark() {
    return isDark(QGuiApplication::palette());
}

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with opacity
// 0.5 ends at 0.25. The clamp keeps the result within the range setAlphaF accepts.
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

// Levels differ only in the opacity of the palette's window text colour, so they follow whatever
// text colour the palette has. The result is translucent, and its visible shade depends on what
// lies beneath.
QColor label(Level level, const QPalette& palette, Contrast contrast) {
    const bool dark = isDark(palette);
    if (contrast == Contrast::high) {
        switch (level) {
            case Level::primary:
                return primary(1.0, palette);
            case Level::secondary:
                return primary(0.85, palette);
            case Level::tertiary:
                return primary(0.72, palette);
            case Level::quaternary:
                return primary(0.3, palette);
        }
    }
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
    // Reached only by a value outside the enumeration; it then counts as primary.
    return primary(0.85, palette);
}
QColor label(Level level, const QPalette& palette) {
    return label(level, palette, currentContrast);
}
QColor label(Level level) {
    return label(level, QGuiApplication::palette());
}

// `dark` names the look the tint is drawn on, not the shade wanted. Orange and green have the same
// dark-look value in both contrasts, while the other tints change in both looks.
QColor system(Tint tint, bool dark, Contrast contrast) {
    if (contrast == Contrast::high) {
        // Deeper on light, lighter on dark, hues kept.
        switch (tint) {
            case Tint::red:
                return dark ? QColor(255, 105, 97) : QColor(190, 20, 20);
            case Tint::orange:
                return dark ? QColor(255, 159, 10) : QColor(160, 75, 0);
            case Tint::green:
                return dark ? QColor(48, 209, 88) : QColor(0, 110, 35);
            case Tint::blue:
                return dark ? QColor(120, 190, 255) : QColor(0, 70, 190);
            case Tint::purple:
                return dark ? QColor(218, 143, 255) : QColor(137, 68, 171);
        }
    }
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
QColor system(Tint tint, bool dark) {
    return system(tint, dark, currentContrast);
}
QColor system(Tint tint) {
    return system(tint, isDark());
}

// For areas that carry white text, where system() is meant for tints drawn on the window. In high
// contrast `dark` is ignored: red is (190, 20, 20) even on the dark look, where system() returns
// the much lighter (255, 105, 97).
QColor fill(Tint tint, bool dark, Contrast contrast) {
    // The light look's deep tones carry white text on either look.
    return contrast == Contrast::high ? system(tint, false, Contrast::high)
                                      : system(tint, dark, Contrast::standard);
}
QColor fill(Tint tint) {
    return fill(tint, isDark(), currentContrast);
}

namespace {
double channel(double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}
// The weights add up to 1, so white yields 1 and black 0.
double luminance(const QColor& c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
// `colour` as it shows over the opaque `background`.
QColor over(const QColor& colour, const QColor& background) {
    // Only the foreground's alpha counts, and the result is opaque: black at 0.5 over white
    // becomes a mid grey.
    const double a = colour.alphaF();
    auto mix = [a](double top, double bottom) { return top * a + bottom * (1 - a); };
    return QColor::fromRgbF(static_cast<float>(mix(colour.redF(), background.redF())),
                            static_cast<float>(mix(colour.greenF(), background.greenF())),
                            static_cast<float>(mix(colour.blueF(), background.blueF())));
}
}  // namespace

// A translucent colour is blended onto the background first, because that is the shade the eye
// gets. The result runs from 1 for equal colours to 1.05 / 0.05 = 21 for black against white,
// whichever of them is the lighter. The background must be opaque, as its alpha is not considered.
double contrastRatio(const QColor& colour, const QColor& background) {
    const double a = luminance(over(colour, background)) + 0.05;
    const double b = luminance(background) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

QColor accent(const QPalette& palette) {
    return system(Tint::blue, isDark(palette));
}
QColor accent() {
    return accent(QGuiApplication::palette());
}

QColor checkBoxBorder(const QPalette& palette, Contrast contrast) {
    return label(Level::secondary, palette, contrast);
}
QColor checkBoxBorder() {
    return checkBoxBorder(QGuiApplication::palette(), currentContrast);
}

// Resolved against the application's palette and contrast at the time of the call, so a caller
// that keeps the result must ask again after either changes.
QColor colour(Ink ink) {
    if (const auto* level = std::get_if<Level>(&ink)) return label(*level);
    return system(std::get<Tint>(ink));
}

// ---- Looks ------------------------------------------------------------------------------

namespace {

// The table of colours both looks come from.
struct LookColours {
    // Both tables below fill these fields by position, so a new or moved field must change in the
    // same place in each.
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

QPalette palette(Look look, Contrast contrast) {
    const LookColours& c = lookColours(look);
    const bool dark = look == Look::dark;
    const bool high = contrast == Contrast::high;
    // The constructor takes window text, button, light, dark, mid, text, bright text, base and
    // window, in that order, and fills the active, inactive and disabled groups alike. The
    // disabled shades further down therefore have to be set after it.
    QPalette p(c.text, c.button, c.light, c.dark, c.mid, c.text, system(Tint::red, dark), c.base,
               c.window);
    p.setColor(QPalette::AlternateBase, c.alternateBase);
    p.setColor(QPalette::Shadow, c.shadow);
    p.setColor(QPalette::Highlight, system(Tint::blue, dark));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, system(Tint::blue, dark, contrast));
    p.setColor(QPalette::LinkVisited, system(Tint::purple, dark, contrast));
    p.setColor(QPalette::ToolTipBase, c.toolTip);
    p.setColor(QPalette::ToolTipText, c.text);
    // Borders drawn by the style (fields, buttons) at the controls' 3:1 in high contrast.
    if (high) {
        // Blending gives opaque borders that look the same on any surface: black at 0.6 over the
        // light window's 242 becomes a grey of about 97. Shadow is set here a second time,
        // replacing the table's value from above.
        const QColor border = withOpacity(c.text, 0.6);
        p.setColor(QPalette::Mid, over(border, c.window));
        p.setColor(QPalette::Dark, over(border, c.window));
        p.setColor(QPalette::Shadow, c.text);
    }
    const double disabled = high ? 0.6 : 0.35;
    p.setColor(QPalette::PlaceholderText, withOpacity(c.text, high ? 0.72 : 0.4));
    p.setColor(QPalette::Disabled, QPalette::WindowText, withOpacity(c.text, disabled));
    p.setColor(QPalette::Disabled, QPalette::Text, withOpacity(c.text, disabled));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, withOpacity(c.text, disabled));
    return p;
}

namespace {
// Empty means no look was chosen and the platform's own decides.
std::optional<Look> chosenLook;

void applyAppearance() {
    static std::optional<QPalette> platformPalette;
    // Taken once, before the first setPalette below; later the application's palette may be one
    // made here. A palette that other code sets before the first call counts as the platform's.
    if (!platformPalette) platformPalette = QGuiApplication::palette();
    if (!chosenLook && currentContrast == Contrast::standard) {
        QApplication::setPalette(*platformPalette);
        return;
    }
    // High contrast without a chosen look still needs a table palette, so the platform's
    // brightness selects it: a dark platform palette gives the dark look in high contrast.
    const Look look = chosenLook.value_or(isDark(*platformPalette) ? Look::dark : Look::light);
    QApplication::setPalette(palette(look, currentContrast));
}
}  // namespace

void applyLook(std::optional<Look> look) {
    chosenLook = look;
    applyAppearance();
}

void applyContrast(Contrast contrast) {
    if (contrast == currentContrast) return;
    // Stored before the palette is applied, because setPalette notifies widgets, and one that asks
    // for its colours again in response has to get them for the new contrast.
    currentContrast = contrast;
    applyAppearance();
}

// Each entry holds a name, the foreground, the background and the lowest acceptable ratio.
// Foregrounds may be translucent, as contrastRatio blends them, but backgrounds are made opaque
// here with over(). The contrast is passed on explicitly, so the pairs describe the requested one
// and not the one in force.
std::vector<ColourPair> colourPairs(Look look, Contrast contrast) {
    const QPalette p = palette(look, contrast);
    const bool dark = look == Look::dark;
    const bool high = contrast == Contrast::high;
    const QColor window = p.color(QPalette::Window);
    const QColor base = p.color(QPalette::Base);
    // The backgrounds drawn over the window: a hovered or selected row, the round header
    // buttons and the sort chips' track, a row asking its confirmation.
    const QColor hovered = over(primary(0.06, p), window);
    const QColor confirming = over(withOpacity(system(Tint::red, dark, contrast), 0.1), window);
    auto text = [&](Level level) { return label(level, p, contrast); };
    auto tint = [&](Tint t) { return system(t, dark, contrast); };
    const QColor white(Qt::white);

    // 4.5 and 7 are the WCAG minimums for normal text at levels AA and AAA; 3 is the one for large
    // text and for controls.
    const double body = high ? 7.0 : 4.5;
    std::vector<ColourPair> pairs{
        {"primary text", text(Level::primary), window, body},
        {"primary text on a hovered row", text(Level::primary), hovered, body},
        {"the confirmation's question", text(Level::primary), confirming, body},
        // The levels below primary keep the hierarchy of the standard look; high contrast
        // lifts them all to 7:1.
        {"secondary text", text(Level::secondary), window, high ? 7.0 : 3.0},
        {"secondary text on a hovered row or chip track", text(Level::secondary), hovered,
         high ? 7.0 : 3.0},
        // Icons and controls: the process gear, the kill button, the header buttons' symbols,
        // the footer's legend, the disk arrows, the unchecked box's border, the focus ring.
        {"icon in the secondary level", text(Level::secondary), window, 3.0},
        {"icon on a hovered row or a round button", text(Level::secondary), hovered, 3.0},
        {"check box border", checkBoxBorder(p, contrast), window, 3.0},
        {"check box border on its box", checkBoxBorder(p, contrast), base, 3.0},
        {"focus ring", system(Tint::blue, dark, contrast), window, 3.0},
        {"focus ring on a selected row", system(Tint::blue, dark, contrast), hovered, 3.0},
    };
    if (high) {
        // These are listed for high contrast alone; in the standard look the list sets no minimum
        // for tertiary text, coloured figures or toasts. The toast fills are translucent at 0.92,
        // so they are blended with the window before white text is measured against them, while
        // the confirmation button's fill is already opaque.
        const std::vector<ColourPair> more{
            {"tertiary text", text(Level::tertiary), window, 7.0},
            {"tertiary text on a hovered row", text(Level::tertiary), hovered, 7.0},
            {"link", tint(Tint::blue), window, 7.0},
            {"red figure", tint(Tint::red), window, 4.5},
            {"red figure on a hovered row", tint(Tint::red), hovered, 4.5},
            {"orange figure", tint(Tint::orange), window, 4.5},
            {"orange figure on a hovered row", tint(Tint::orange), hovered, 4.5},
            {"error toast", white, over(withOpacity(fill(Tint::red, dark, contrast), 0.92), window),
             4.5},
            {"success toast", white,
             over(withOpacity(fill(Tint::green, dark, contrast), 0.92), window), 4.5},
            {"the confirmation's button", white, fill(Tint::red, dark, contrast), 4.5},
            {"hovered kill button", tint(Tint::red), hovered, 3.0},
        };
        pairs.insert(pairs.end(), more.begin(), more.end());
    }
    return pairs;
}

}  // namespace zorvik::tk
