#pragma once

#include <QFont>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

#include "store/StatusMessage.h"

namespace zorvik {

// The status message floating over the top edge of the panel: white text on a red or green
// capsule with a shadow. It slides in from the top while fading in, and out the same way,
// with the curve and duration the store gives for each change. It never takes the mouse.
// Screen readers see an alert named by the message, announced as it appears.
class ToastView final : public QWidget {
    Q_OBJECT
  public:
    static constexpr double panelWidth = 400;

    explicit ToastView(QWidget* parent = nullptr);

    // The store's current message and the animation that goes with its latest change.
    void setMessage(const std::optional<StatusMessage>& message, AnimationHint hint);

    // Whether a message is on screen (also while it slides out).
    bool isShowingMessage() const { return shown_.has_value(); }
    const std::optional<StatusMessage>& shownMessage() const { return shown_; }
    // The text as laid out: at most two lines, the second cut at its end if needed.
    QStringList lines() const { return lines_; }
    QColor capsuleColour() const;
    QRectF capsuleRect() const;
    // 0 = out of sight above the panel, 1 = in place.
    double presence() const { return presence_; }
    QVariantAnimation& animation() { return animation_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void layoutText();

    QFont font_;
    std::optional<StatusMessage> shown_;
    bool leaving_ = false;
    QStringList lines_;
    QSizeF textSize_;
    double presence_ = 0;
    QVariantAnimation animation_;
};

}  // namespace zorvik
