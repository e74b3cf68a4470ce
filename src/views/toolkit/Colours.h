#pragma once

// The toolkit's colours: the label levels, the system tints, the accent, and the two looks'
// palettes. Included through views/Toolkit.h, which explains the whole toolkit.

#include <QColor>
#include <QPalette>
#include <optional>
#include <variant>
#include <vector>

namespace zorvik::tk {

// ---- Colours ----------------------------------------------------------------------------

enum class Level { primary, secondary, tertiary, quaternary };
enum class Tint { red, orange, green, blue, purple };
// How much contrast the desktop asks for. In the high-contrast look every text reaches 7:1
// against its background (the label levels keep their order), the red and orange figures and
// the white text on the toasts 4.5:1, the tints keep their hues.
enum class Contrast { standard, high };
Contrast contrast();

bool isDark(const QPalette& palette);
bool isDark();

// The text colour at the opacity of a label level (primary 0.85, secondary 0.5 / 0.55,
// tertiary 0.26, quaternary 0.1).
// In the high-contrast look the levels are 1.0, 0.85 and 0.72 (quaternary 0.3).
QColor label(Level level, const QPalette& palette, Contrast contrast);
QColor label(Level level, const QPalette& palette);
QColor label(Level level);
// The text colour at `opacity`.
QColor primary(double opacity, const QPalette& palette);
QColor primary(double opacity = 1.0);
// The system colours, slightly brighter on dark themes.
QColor system(Tint tint, bool dark, Contrast contrast);
QColor system(Tint tint, bool dark);
QColor system(Tint tint);
// A tint as the ground of white text (the toast, the confirmation's "Завершить"): the system
// colour, in the high-contrast look a deeper tone of the same hue.
QColor fill(Tint tint, bool dark, Contrast contrast);
QColor fill(Tint tint);
QColor withOpacity(QColor colour, double opacity);
// The accent colour: the focus ring, the selected row, links.
QColor accent(const QPalette& palette);
QColor accent();
// The border of a check box, seen also while it is unchecked: the secondary level.
QColor checkBoxBorder(const QPalette& palette, Contrast contrast);
QColor checkBoxBorder();

// The contrast of a colour drawn over an opaque background (WCAG's ratio, 1 to 21); a
// translucent colour counts as what it shows over that background.
double contrastRatio(const QColor& colour, const QColor& background);

// A colour named by what it is for, so that it follows a change between light and dark.
using Ink = std::variant<Level, Tint>;
QColor colour(Ink ink);

// ---- Looks ------------------------------------------------------------------------------

// The two looks of the application, both from the same table of colours, each also in high
// contrast.
enum class Look { light, dark };
QPalette palette(Look look, Contrast contrast = Contrast::standard);
// Sets the application's palette to the look's; std::nullopt (no preference) returns to the
// palette the platform gave. Every widget repaints; inks are mixed again.
void applyLook(std::optional<Look> look);
// Switches the high-contrast look on or off, in the look set last (or the platform's light
// or dark when none is set). Every widget repaints; inks are mixed again.
void applyContrast(Contrast contrast);

// One pair of the table: a colour the views draw, the background it is drawn on, and the
// contrast it must reach.
struct ColourPair {
    const char* what;
    QColor colour;
    QColor background;
    double least;
};
// Every pair of the table in a look: texts, icons and controls on the backgrounds they sit on.
std::vector<ColourPair> colourPairs(Look look, Contrast contrast);

}  // namespace zorvik::tk
