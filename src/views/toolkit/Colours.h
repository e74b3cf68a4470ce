#pragma once

// The toolkit's colours: the label levels, the system tints, the accent, and the two looks'
// palettes. Included through views/Toolkit.h, which explains the whole toolkit.

#include <QColor>
#include <QPalette>
#include <optional>
#include <variant>

namespace zorvik::tk {

// ---- Colours ----------------------------------------------------------------------------

enum class Level { primary, secondary, tertiary, quaternary };
enum class Tint { red, orange, green, blue, purple };

bool isDark(const QPalette& palette);
bool isDark();

// The text colour at the opacity of a label level (primary 0.85, secondary 0.5 / 0.55,
// tertiary 0.26, quaternary 0.1).
QColor label(Level level, const QPalette& palette);
QColor label(Level level);
// The text colour at `opacity`.
QColor primary(double opacity, const QPalette& palette);
QColor primary(double opacity = 1.0);
// The system colours, slightly brighter on dark themes.
QColor system(Tint tint, bool dark);
QColor system(Tint tint);
QColor withOpacity(QColor colour, double opacity);
// The accent colour: the focus ring, the selected row, links.
QColor accent(const QPalette& palette);
QColor accent();

// A colour named by what it is for, so that it follows a change between light and dark.
using Ink = std::variant<Level, Tint>;
QColor colour(Ink ink);

// ---- Looks ------------------------------------------------------------------------------

// The two looks of the application, both from the same table of colours.
enum class Look { light, dark };
QPalette palette(Look look);
// Sets the application's palette to the look's; std::nullopt (no preference) returns to the
// palette the platform gave. Every widget repaints; inks are mixed again.
void applyLook(std::optional<Look> look);

}  // namespace zorvik::tk
