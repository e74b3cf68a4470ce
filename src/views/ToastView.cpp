/*
 * Shows one status message at a time as a capsule that slides and fades over the panel's top edge.
 * setMessage decides between entering, replacing in place and leaving; layoutText turns the text
 * into lines_, textSize_ and the widget's size; the animation drives presence_, from which
 * paintEvent derives opacity and offset. shown_ outlives the store's message until the slide out
 * has finished, and leaving_ marks that phase. Whenever shown_ gets a new message, layoutText must
 * run before the next paint, because painting uses the stored lines.
 */
#include "views/ToastView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "views/MetricTile.h"
#include "views/PanelPresentation.h"
#include "views/Toolkit.h"

namespace zorvik {
namespace {

constexpr double paddingX = 12;
constexpr double paddingY = 6;
constexpr double topInset = 5;
constexpr double sideInset = 20;
constexpr double shadowBlur = 6;
constexpr double shadowOffset = 2;
// 400 - 2 * 20 - 2 * 12 = 336, so the widest capsule is 360 wide and keeps 20 free on each side.
constexpr double maxTextWidth = ToastView::panelWidth - 2 * sideInset - 2 * paddingX;

QEasingCurve curveFor(AnimationCurve curve) {
    return curve == AnimationCurve::easeIn ? QEasingCurve(QEasingCurve::InQuad)
                                           : QEasingCurve(QEasingCurve::OutQuad);
}

}  // namespace

ToastView::ToastView(QWidget* parent) : QWidget(parent), font_(tk::font(10, tk::Weight::medium)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    // Screen readers announce an alert when it appears, and read its text as its name.
    tk::setAccessibleRole(this, QAccessible::AlertMessage);
    hide();
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        presence_ = value.toDouble();
        update();
    });
    connect(&animation_, &QVariantAnimation::finished, this, [this] {
        // The slide in ends here too, and must leave the message standing.
        if (!leaving_) return;
        leaving_ = false;
        shown_.reset();
        hide();
        // Gone from the screen, gone from what screen readers find.
        setAccessibleName(QString());
    });
}

// A message enters when nothing is shown or the last one is leaving, and replaces the text in
// place while another stands, without touching a running animation. No message starts the slide
// out once; repeated calls while leaving do not restart it.
void ToastView::setMessage(const std::optional<StatusMessage>& message, AnimationHint hint) {
    auto animateTo = [&](double target) {
        animation_.stop();
        // Starting from the current presence avoids a jump: a message that arrives while the old
        // one is leaving at 0.4 moves from 0.4 back to 1.
        animation_.setStartValue(presence_);
        animation_.setEndValue(target);
        animation_.setDuration(static_cast<int>(std::lround(hint.seconds * 1000)));
        animation_.setEasingCurve(curveFor(hint.curve));
        animation_.start();
    };
    if (message) {
        if (shown_ && !leaving_) {
            // Another message while one is shown: it takes the capsule's place at once.
            if (shown_->id != message->id || *shown_ != *message) {
                shown_ = message;
                layoutText();
                update();
            }
            return;
        }
        shown_ = message;
        // Cleared before the animation starts, or the finished handler would hide the new message
        // at the end of its entrance.
        leaving_ = false;
        layoutText();
        show();
        raise();
        animateTo(1);
        return;
    }
    if (shown_ && !leaving_) {
        leaving_ = true;
        animateTo(0);
    }
}

void ToastView::layoutText() {
    lines_.clear();
    const QString text = shown_ ? QString::fromStdString(shown_->text) : QString();
    setAccessibleName(text);
    QTextLayout layout(text, font_);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double widest = 0;
    while (lines_.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(maxTextWidth);
        QString piece = text.mid(line.textStart(), line.textLength());
        // The whole remainder goes to elidedText, not just this line's piece, which would fit and
        // get no ellipsis. With 100 characters and a second line covering 40 to 80, 80 < 100 holds
        // and the text from 40 on is cut.
        if (lines_.size() == 1 && line.textStart() + line.textLength() < text.size()) {
            // More than two lines: the second ends with an ellipsis.
            piece = QFontMetricsF(font_).elidedText(text.mid(line.textStart()), Qt::ElideRight,
                                                    maxTextWidth);
        }
        // A line broken at a space includes that space, which would widen the capsule and shift
        // the centred text.
        piece = piece.trimmed();
        widest = std::max(widest, QFontMetricsF(font_).horizontalAdvance(piece));
        lines_.push_back(piece);
    }
    layout.endLayout();
    const double lineHeight = QFontMetricsF(font_).height();
    textSize_ = QSizeF(std::ceil(widest), lineHeight * std::max<qsizetype>(1, lines_.size()));
    const QRectF capsule = capsuleRect();
    // With two lines of height 12 the capsule ends at 5 + 24 + 12 = 41 and the widget is 49 high,
    // leaving room for the shadow.
    resize(static_cast<int>(panelWidth),
           static_cast<int>(std::ceil(capsule.bottom() + shadowBlur + shadowOffset)));
}

QRectF ToastView::capsuleRect() const {
    const double w = textSize_.width() + 2 * paddingX;
    const double h = textSize_.height() + 2 * paddingY;
    return QRectF((panelWidth - w) / 2, topInset, w, h);
}

QColor ToastView::capsuleColour() const {
    const Tint tint = toastBackground(shown_ && shown_->isError);
    // White text on the capsule: in high contrast a deeper tone of the same hue.
    if (tk::contrast() == tk::Contrast::high)
        return tk::withOpacity(
            tk::fill(tint.role == ColorRole::red ? tk::Tint::red : tk::Tint::green), tint.opacity);
    return roleColor(tint);
}

void ToastView::paintEvent(QPaintEvent*) {
    if (!shown_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF capsule = capsuleRect();
    // Slides down from above the panel's top edge while fading in.
    painter.setOpacity(std::clamp(presence_, 0.0, 1.0));
    // With the capsule's bottom at 41, presence 0 shifts everything up by 47, shadow included, and
    // presence 0.5 by 23.5.
    painter.translate(0, -(capsule.bottom() + shadowBlur) * (1.0 - presence_));

    // Shadow: black at 0.2, softened over the blur radius, 2 below the capsule.
    const QRectF shadow = capsule.translated(0, shadowOffset);
    // Six stacked capsules, grown by 3, 2, 1, 0, -1 and -2, each with alpha 8 of 255. Where all
    // overlap they add up to a little under 0.2, and fewer cover the rim, which softens it.
    for (int r = static_cast<int>(shadowBlur); r >= 1; --r) {
        const double spread = r - shadowBlur / 2;
        painter.fillPath(tk::capsulePath(shadow.adjusted(-spread, -spread, spread, spread)),
                         QColor(0, 0, 0, static_cast<int>(255 * 0.2 / shadowBlur)));
    }
    painter.fillPath(tk::capsulePath(capsule), capsuleColour());

    painter.setPen(Qt::white);
    painter.setFont(font_);
    const QFontMetricsF metrics(font_);
    double y = capsule.top() + paddingY;
    for (const QString& line : lines_) {
        painter.drawText(QRectF(capsule.left(), y, capsule.width(), metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, line);
        y += metrics.height();
    }
}

}  // namespace zorvik
