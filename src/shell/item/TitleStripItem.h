#pragma once

#include <QWidget>
#include <memory>

#include "shell/item/StatusItem.h"

namespace zorvik {

// The small frameless, always-on-top window at the top-right of the primary screen that
// stands in for the status item when the desktop has no tray. Its window title is the
// plain title text; a click behaves like a click on a status item.
class TitleStripWindow final : public QWidget {
    Q_OBJECT
  public:
    explicit TitleStripWindow(QWidget* parent = nullptr);
    void setTitle(const StatusTitle& title);
    const StatusTitle& title() const { return title_; }
    // What a click with `button` does (a screen reader's press or menu action).
    void press(Qt::MouseButton button);

  signals:
    void clicked(QRect anchor, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void placeAtTopRight();

    StatusTitle title_;
};

class TitleStripItem final : public StatusItem {
    Q_OBJECT
  public:
    TitleStripItem();
    ~TitleStripItem() override;
    Kind kind() const override { return Kind::titleStrip; }
    void setTitle(const StatusTitle& title) override;
    QRect knownGeometry() const override;
    TitleStripWindow& window() { return *window_; }

  private:
    std::unique_ptr<TitleStripWindow> window_;
};

}  // namespace zorvik
