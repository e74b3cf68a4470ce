#pragma once

#include <QString>

namespace zorvik {

// The title in the desktop's own panel, drawn there by a widget of ours (GNOME Shell's top
// bar: our extension), as the settings view's switch needs it; the shell hands the view the
// desktop's.
class PanelPresence {
  public:
    virtual ~PanelPresence() = default;

    // Whether this desktop can show our widget at all (its shell runs, the widget is installed).
    virtual bool available() = 0;
    // Whether the widget is on, read from the desktop each time.
    virtual bool isShown() = 0;

    struct Change {
        bool done = false;
        // A note when done (empty when there is nothing to add), the reason when not.
        QString message;
    };
    virtual Change setShown(bool shown) = 0;

    // The switch's text and the line under it, naming the desktop's panel.
    virtual QString switchText() const { return QStringLiteral("Показывать в верхней панели"); }
    virtual QString switchExplanation() const {
        return QStringLiteral(
            "Загрузка будет видна прямо в верхней панели, в её шрифте и с цветами Zorvik.");
    }
};

}  // namespace zorvik
