/*
 * Adds hover callbacks, help texts and drop shadows to existing widgets. onHover attaches a
 * HoverWatcher that filters the widget's events and turns them into one call per change of state.
 * Watcher and shadow effect are both created with the widget as parent, so callers keep no handle
 * and delete nothing.
 */
#include "views/toolkit/Interaction.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <utility>

namespace zorvik::tk {

// ---- Interaction ------------------------------------------------------------------------

namespace {

class HoverWatcher final : public QObject {
  public:
    HoverWatcher(QWidget* widget, std::function<void(bool)> callback)
        : QObject(widget), callback_(std::move(callback)) {
        widget->setAttribute(Qt::WA_Hover);
        widget->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // With WA_Hover set, one crossing can bring both Enter and HoverEnter. inside_ lets the
        // first through and swallows the second.
        if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter) {
            if (!inside_) {
                // Set before the callback runs, so an event delivered during the callback already
                // sees the new state.
                inside_ = true;
                callback_(true);
            }
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::HoverLeave) {
            if (inside_) {
                inside_ = false;
                callback_(false);
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void(bool)> callback_;
    bool inside_ = false;
};

}  // namespace

void onHover(QWidget* widget, std::function<void(bool)> callback) {
    new HoverWatcher(widget, std::move(callback));
}

void setHelp(QWidget* widget, const QString& text) {
    widget->setToolTip(text);
    widget->setAccessibleName(text);
}

void applyShadow(QWidget* widget, const QColor& colour, double blurRadius, QPointF offset) {
    auto* effect = new QGraphicsDropShadowEffect(widget);
    effect->setColor(colour);
    effect->setBlurRadius(blurRadius);
    effect->setOffset(offset);
    // The widget takes ownership and deletes the effect it had, so a second call replaces the
    // shadow.
    widget->setGraphicsEffect(effect);
}

}  // namespace zorvik::tk
