#pragma once

// The toolkit's type: the system font at logical sizes, and text drawn with tabular digits.
// Included through views/Toolkit.h, which explains the whole toolkit.

#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;

namespace zorvik::tk {

// ---- Fonts ------------------------------------------------------------------------------

enum class Weight { regular, medium, semibold, bold };
enum class Design { standard, rounded, monospaced };

// The system font at `size` logical pixels (fractional sizes kept).
QFont font(double size, Weight weight = Weight::regular, Design design = Design::standard,
           bool tabularDigits = false);

// The size in logical pixels a font made by font() was asked for.
double fontSize(const QFont& font);
bool hasTabularDigits(const QFont& font);

// Width of `text` in `font`; digits take the widest digit's advance when the font asks for
// tabular digits.
double textWidth(const QFont& font, const QString& text);
// Draws `text` with its baseline starting at `origin` in the painter's pen colour, with
// tabular digits when the font asks for them. Returns the advance.
double drawText(QPainter& painter, QPointF origin, const QString& text, const QFont& font);

}  // namespace zorvik::tk
