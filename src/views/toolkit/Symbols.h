#pragma once

// The toolkit's symbols: the named outlines drawn by us, tinted and sized by a font.
// Included through views/Toolkit.h, which explains the whole toolkit.

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <string_view>
#include <vector>

#include "views/toolkit/Type.h"

class QPainter;

namespace zorvik::tk {

// ---- Symbols ----------------------------------------------------------------------------

// The names drawSymbol knows.
const std::vector<std::string_view>& symbolNames();
bool hasSymbol(std::string_view name);
// Side of the square a symbol takes when sized by a font of `fontSize` logical pixels.
double symbolSide(double fontSize);
// Draws the named symbol into `rect` (kept square, centred), in `colour`. `weight` thickens
// the strokes as a font weight would. Returns false, drawing nothing, for an unknown name.
bool drawSymbol(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& colour,
                Weight weight = Weight::regular);
// The symbol on a transparent pixmap of `side` logical pixels at `devicePixelRatio`.
// A null pixmap for an unknown name.
QPixmap symbolPixmap(std::string_view name, double side, const QColor& colour,
                     double devicePixelRatio = 1.0, Weight weight = Weight::regular);

}  // namespace zorvik::tk
