#pragma once

// The toolkit's shapes: capsules, rounded rectangles with continuous corners, circles, the focus
// ring. Included through views/Toolkit.h, which explains the whole toolkit.

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace zorvik::tk {

// ---- Shapes -----------------------------------------------------------------------------

QPainterPath capsulePath(const QRectF& rect);
// A rounded rectangle whose corners blend into the sides (continuous curvature look).
QPainterPath roundedRectPath(const QRectF& rect, double radius);
void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& colour);
void fillRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& colour);
void fillCircle(QPainter& painter, const QRectF& rect, const QColor& colour);
// The keyboard focus around `shape`: a two-pixel ring of the accent colour just inside it.
void drawFocusRing(QPainter& painter, const QRectF& rect, double radius);

}  // namespace zorvik::tk
