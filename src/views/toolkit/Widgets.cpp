/*
 * Paints the toolkit's small widgets and builds its labels and links, so that their colours follow
 * the current look. The painted widgets resolve their colour inside paintEvent, so a setter only
 * stores its value and calls update(). A QLabel paints itself, so makeLabel and makeLink push the
 * colour in through an InkKeeper, which does so again when a palette event changes the result.
 * Check boxes share one style that redraws just their indicator.
 */
#include "views/toolkit/Widgets.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleOption>
#include <algorithm>
#include <utility>

#include "views/toolkit/Accessibility.h"
#include "views/toolkit/Shapes.h"
#include "views/toolkit/Symbols.h"

namespace zorvik::tk {

// ---- Widgets ----------------------------------------------------------------------------

namespace {

// Mixes an ink again whenever the application's palette changes (light ↔ dark).
class InkKeeper final : public QObject {
  public:
    // The keeper is a child of the widget, so it goes when the widget does, along with the lambda
    // that captures it. The first apply_ runs before the filter is installed, so the palette
    // events it causes do not come back here.
    InkKeeper(QWidget* widget, Ink ink, std::function<void(const QColor&)> apply)
        : QObject(widget), ink_(ink), apply_(std::move(apply)) {
        apply_(colour(ink_));
        widget->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ApplicationPaletteChange ||
            event->type() == QEvent::PaletteChange) {
            const QColor now = colour(ink_);
            if (now != last_) {
                // Stored before apply_ runs: a label's apply_ calls setPalette, which sends the
                // widget another PaletteChange at once, and the nested call must find now equal to
                // last_ to stop there.
                last_ = now;
                apply_(now);
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    Ink ink_;
    std::function<void(const QColor&)> apply_;
    // Initialised from ink_, so it must stay declared after it.
    QColor last_ = colour(ink_);
};

}  // namespace

SymbolView::SymbolView(QString name, double fontSize, Ink ink, Weight weight, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), fontSize_(fontSize), ink_(ink), weight_(weight) {
    // Rounded up so that a fractional symbol fits: a side of 15.2 gives a 16-pixel widget, and
    // paintEvent centres the exact box with 0.4 to spare on each side.
    const int side = static_cast<int>(std::ceil(symbolSide(fontSize_)));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

void SymbolView::setInk(Ink ink) {
    ink_ = ink;
    update();
}

void SymbolView::setSymbol(const QString& name) {
    name_ = name;
    update();
}

QSize SymbolView::sizeHint() const {
    const int side = static_cast<int>(std::ceil(symbolSide(fontSize_)));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double side = symbolSide(fontSize_);
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    drawSymbol(painter, name_.toStdString(), box, colour(ink_), weight_);
}

SymbolButton::SymbolButton(QString name, double symbolFontSize, double diameter, QWidget* parent)
    : QAbstractButton(parent),
      name_(std::move(name)),
      symbolFontSize_(symbolFontSize),
      diameter_(diameter) {
    const int side = static_cast<int>(std::ceil(diameter_));
    setFixedSize(side, side);
    setCursor(Qt::ArrowCursor);
    // Tab gives the button the focus but a click does not, so clicking does not bring up the ring.
    setFocusPolicy(Qt::TabFocus);
}

QSize SymbolButton::sizeHint() const {
    const int side = static_cast<int>(std::ceil(diameter_));
    return {side, side};
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF circleRect((width() - diameter_) / 2, (height() - diameter_) / 2, diameter_,
                            diameter_);
    fillCircle(painter, circleRect, primary(backgroundOpacity_, palette()));
    const double side = symbolSide(symbolFontSize_);
    const QRectF box(circleRect.center().x() - side / 2, circleRect.center().y() - side / 2, side,
                     side);
    drawSymbol(painter, name_.toStdString(), box, colour(symbolInk_), weight_);
    if (hasFocus()) drawFocusRing(painter, circleRect, diameter_ / 2);
}

// Compares squared distances from the widget's centre, edge included. With a diameter of 24 the
// limit is 144: (4, 4) gives 64 + 64 = 128 and hits, (3, 3) gives 162 and misses although it lies
// inside the widget.
bool SymbolButton::hitButton(const QPoint& pos) const {
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QPointF d = QPointF(pos) - centre;
    return d.x() * d.x() + d.y() * d.y() <= (diameter_ / 2) * (diameter_ / 2);
}

Divider::Divider(double opacity, QWidget* parent) : QWidget(parent), opacity_(opacity) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), primary(0.15 * opacity_, palette()));
}

QLabel* makeLabel(const QString& text, const QFont& f, Ink ink, QWidget* parent) {
    auto* widget = new QLabel(text, parent);
    widget->setFont(f);
    new InkKeeper(widget, ink, [widget](const QColor& colour) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, colour);
        palette.setColor(QPalette::Text, colour);
        widget->setPalette(palette);
    });
    // Keeps Qt from guessing the format, so markup in the text is shown as typed.
    widget->setTextFormat(Qt::PlainText);
    return widget;
}

QLabel* makeLink(const QString& text, const QString& url, const QFont& f, QWidget* parent) {
    auto* widget = new QLabel(parent);
    widget->setFont(f);
    widget->setTextFormat(Qt::RichText);
    widget->setTextInteractionFlags(Qt::TextBrowserInteraction);
    widget->setOpenExternalLinks(true);
    // Has to follow setTextInteractionFlags, which sets StrongFocus itself when links are
    // reachable by keyboard; in the other order a click would take the focus too.
    widget->setFocusPolicy(Qt::TabFocus);
    setAccessibleRole(widget, QAccessible::Link);
    setLinkDestination(widget, url);
    widget->setAccessibleName(text);
    new InkKeeper(widget, Tint::blue, [widget, url, text](const QColor& colour) {
        // The colour sits inside the markup, so a new one means building the whole text again. The
        // three-argument arg() fills all places in one pass; with chained calls the %20 of a URL
        // would be taken for a place. Escaping keeps a quote or < from ending the attribute or
        // tag.
        widget->setText(
            QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>")
                .arg(url.toHtmlEscaped(), colour.name(), text.toHtmlEscaped()));
    });
    widget->setCursor(Qt::PointingHandCursor);
    return widget;
}

namespace {

class ClearCheckBoxStyle final : public QProxyStyle {
  public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_IndicatorCheckBox)
            return QProxyStyle::drawPrimitive(element, option, painter, widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
        const bool on = option->state & (State_On | State_NoChange);
        const QColor ink = accent();
        painter->setPen(QPen(on ? ink : checkBoxBorder(), 1.5));
        painter->setBrush(on ? ink : option->palette.color(QPalette::Base));
        painter->drawRoundedRect(box, 3, 3);
        if (option->state & State_On) {
            QPainterPath tick;
            // Fractions of the box let the tick scale: for a 16-pixel indicator at the origin the
            // box runs from 1 to 15, and the tick goes (4.36, 8.28), (7.02, 11.08), (11.78, 5.2).
            tick.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
            tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.72);
            tick.lineTo(box.left() + box.width() * 0.77, box.top() + box.height() * 0.3);
            painter->setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(tick);
        } else if (option->state & State_NoChange) {
            painter->setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
            painter->drawLine(QPointF(box.left() + box.width() * 0.28, box.center().y()),
                              QPointF(box.right() - box.width() * 0.28, box.center().y()));
        }
        if (option->state & State_HasFocus) {
            painter->setPen(QPen(ink, 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(option->rect).adjusted(-1, -1, 1, 1), 4, 4);
        }
        painter->restore();
    }
};

}  // namespace

void useClearCheckBox(QAbstractButton* checkBox) {
    // One style for every such box; it lives as long as the application.
    static QProxyStyle* const style = [] {
        auto* made = new ClearCheckBoxStyle;
        // setStyle does not take ownership, so the application does; the first call therefore
        // needs qApp to exist.
        made->setParent(qApp);
        return made;
    }();
    checkBox->setStyle(style);
}

}  // namespace zorvik::tk
