#pragma once

// The toolkit's interaction: hover callbacks, tooltips, shadows.
// Included through views/Toolkit.h, which explains the whole toolkit.

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <functional>

namespace zorvik::tk {

// ---- Interaction ------------------------------------------------------------------------

// Calls `callback(true)` when the pointer enters `widget`, `callback(false)` when it leaves.
// The watcher is owned by the widget.
void onHover(QWidget* widget, std::function<void(bool)> callback);
void setHelp(QWidget* widget, const QString& text);
void applyShadow(QWidget* widget, const QColor& colour, double blurRadius, QPointF offset);

}  // namespace zorvik::tk
