#pragma once

#include <QWidget>
#include <functional>

namespace zorvik {

// The panel's container: a frameless, transient popup window of 400 × 580 (shorter on a short
// screen) that closes on a click outside it (or Escape). Every close, whoever causes it, calls
// onDidClose.
class Popover final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int panelWidth = 400;
    static constexpr int panelHeight = 580;

    explicit Popover(QWidget* parent = nullptr);
    // Takes ownership of the content (the panel).
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    bool isShown() const { return isVisible(); }
    // Calls onWillShow, shows the popover attached to the item at `anchor` (global
    // coordinates; empty when no position is known) and makes it the active window.
    void showAttached(QRect anchor);
    // Calls onWillShow and shows the panel as an ordinary window that the compositor places
    // (where the popover cannot attach itself to the item); it closes when it stops being
    // the active window, or on Escape.
    void showAsWindow();
    // On Qt's Wayland plugin: calls onWillShow and shows the panel beside the item at `anchor`
    // (global coordinates) on the screen's edge nearest it, where the compositor lays windows
    // out by the screen's edges (the layer shell); elsewhere, or with no position known, as
    // showAsWindow does. It closes as that window does.
    void showBeside(QRect anchor);
    bool isWindow() const { return !windowFlags().testFlag(Qt::Popup); }

    std::function<void()> onWillShow;
    std::function<void()> onDidClose;

  protected:
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void setWindowMode(bool window);
    // Shows the panel as the ordinary window showAsWindow makes (onWillShow not called).
    void showWindow();

    QWidget* content_ = nullptr;
};

}  // namespace zorvik
