/*
 * Builds outlines for capsules and rounded rectangles and paints them, along with circles and the
 * focus ring. The painting functions take their path from capsulePath or roundedRectPath, apart
 * from the circle, which builds its own. Each one saves and restores the painter, so antialiasing,
 * pen and brush don't leak into the caller's drawing.
 */
#include "views/toolkit/Shapes.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "views/toolkit/Colours.h"

namespace zorvik::tk {

// ---- Shapes -----------------------------------------------------------------------------

QPainterPath capsulePath(const QRectF& rect) {
    QPainterPath path;
    // Half the shorter side makes the short ends full half circles: 80 by 20 gives a radius of 10.
    const double radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath roundedRectPath(const QRectF& rect, double radius) {
    QPainterPath path;
    radius = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (radius <= 0) {
        path.addRect(rect);
        return path;
    }
    // Each corner starts a little before a circular one would and bends more gently, so the
    // curvature grows smoothly out of the straight side. The lead is capped so neighbouring
    // corners never overlap.
    const double lead = std::min(radius * 1.28, std::min(rect.width(), rect.height()) / 2);
    // For a 100 by 40 rectangle, radius 10 gives a lead of 12.8 and a pull of about 4.6. Radius 18
    // would give 23.04, so the lead is capped at 20 and the two curves on a short side meet in its
    // middle.
    const double pull = lead * 0.36;  // distance of the control points from the corner
    const double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    path.moveTo(l + lead, t);
    path.lineTo(r - lead, t);
    path.cubicTo(r - pull, t, r, t + pull, r, t + lead);
    path.lineTo(r, b - lead);
    path.cubicTo(r, b - pull, r - pull, b, r - lead, b);
    path.lineTo(l + lead, b);
    path.cubicTo(l + pull, b, l, b - pull, l, b - lead);
    path.lineTo(l, t + lead);
    path.cubicTo(l, t + pull, l + pull, t, l + lead, t);
    path.closeSubpath();
    return path;
}

void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(capsulePath(rect), colour);
    painter.restore();
}

void fillRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRectPath(rect, radius), colour);
    painter.restore();
}

void drawFocusRing(QPainter& painter, const QRectF& rect, double radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(accent(), 2));
    // The pen is centred on the path, so insetting by 1, half its width, puts the ring's outer
    // edge on the rectangle. The radius shrinks by the same 1 to stay parallel to the shape's
    // corner.
    painter.drawPath(roundedRectPath(rect.adjusted(1, 1, -1, -1), std::max(0.0, radius - 1)));
    painter.restore();
}

void fillCircle(QPainter& painter, const QRectF& rect, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addEllipse(rect);
    painter.fillPath(path, colour);
    painter.restore();
}

}  // namespace zorvik::tk
