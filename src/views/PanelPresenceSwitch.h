#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

namespace zorvik {

class PanelPresence;

// The settings window's switch «Показывать в верхней панели» (GNOME's top bar; «Показывать на
// панели» where the desktop's presence names its panel so): it shows whether the title is in
// the desktop's own panel and puts it there or takes it away, with a line under it for what
// the desktop answered (a note in the secondary colour, a refusal in red, announced).
class PanelPresenceSwitch final : public QWidget {
    Q_OBJECT
  public:
    // `presence` must outlive the switch; its state is read once, now.
    explicit PanelPresenceSwitch(PanelPresence& presence, QWidget* parent = nullptr);

    QCheckBox* checkbox() const { return checkbox_; }
    // The line under the switch: a note after a change (secondary), or the refusal (red).
    QLabel* noteLine() const { return note_; }
    QLabel* errorLine() const { return error_; }

    // What the switch does when the user changes it to `shown`.
    void setShown(bool shown);

  private:
    PanelPresence& presence_;
    QCheckBox* checkbox_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace zorvik
