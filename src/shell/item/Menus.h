#pragma once

#include <QKeySequence>
#include <QString>
#include <optional>
#include <vector>

#include "shell/item/StatusItem.h"

class QMenu;
class QObject;
class QWidget;

namespace zorvik {

// One entry of the application's menus; an entry without a command is a separator.
struct MenuEntry {
    QString title;
    std::optional<StatusItem::Command> command;
    QKeySequence shortcut;
};

// The main menu's "Zorvik" entries: about, settings (Ctrl+,), separator, quit (Ctrl+Q).
std::vector<MenuEntry> mainMenuEntries();
// The status item's context menu: settings, about, separator, quit (Ctrl+Q).
std::vector<MenuEntry> contextMenuEntries();

// A QMenu of `entries`; choosing an entry calls `run` with its command.
QMenu* buildMenu(const std::vector<MenuEntry>& entries,
                 const std::function<void(StatusItem::Command)>& run, QWidget* parent = nullptr);

// Gives `window` the main menu's shortcuts (Ctrl+, settings, Ctrl+Q quit), active while the
// window is the active one.
void installMainMenuShortcuts(QWidget* window, const std::function<void(StatusItem::Command)>& run);

}  // namespace zorvik
