/*
 * Defines the application's menu entries and turns them into Qt actions. Both entry lists are
 * plain data; buildMenu makes a popup menu from one, and installMainMenuShortcuts gives a window
 * the main menu's keys without showing a menu. Either way a triggered action passes its command to
 * the caller's function.
 */
#include "shell/item/Menus.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <functional>

namespace zorvik {

std::vector<MenuEntry> mainMenuEntries() {
    return {
        {QStringLiteral("О Zorvik"), StatusItem::Command::about, {}},
        {QStringLiteral("Настройки…"), StatusItem::Command::settings,
         QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {{}, std::nullopt, {}},
        {QStringLiteral("Выход"), StatusItem::Command::quit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
}

// The order here also sets the ids of the exported menu: settings is 1, about 2, the separator 3
// and quit 4.
std::vector<MenuEntry> contextMenuEntries() {
    return {
        {QStringLiteral("Настройки…"), StatusItem::Command::settings, {}},
        {QStringLiteral("О Zorvik"), StatusItem::Command::about, {}},
        {{}, std::nullopt, {}},
        {QStringLiteral("Выход"), StatusItem::Command::quit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
}

// With a null parent the caller owns the menu. Each action keeps its own copy of run, so whatever
// run refers to must outlive the menu.
QMenu* buildMenu(const std::vector<MenuEntry>& entries,
                 const std::function<void(StatusItem::Command)>& run, QWidget* parent) {
    auto* menu = new QMenu(parent);
    for (const auto& entry : entries) {
        if (!entry.command) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(entry.title);
        action->setShortcut(entry.shortcut);
        QObject::connect(action, &QAction::triggered, menu,
                         [run, command = *entry.command] { run(command); });
    }
    return menu;
}

// Call it once per window: a second set of actions with the same keys makes the shortcuts
// ambiguous, and Qt then triggers neither.
void installMainMenuShortcuts(QWidget* window,
                              const std::function<void(StatusItem::Command)>& run) {
    for (const auto& entry : mainMenuEntries()) {
        if (!entry.command || entry.shortcut.isEmpty()) continue;
        auto* action = new QAction(entry.title, window);
        action->setShortcut(entry.shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, window,
                         [run, command = *entry.command] { run(command); });
        // Being the action's parent only gives the window ownership; the shortcut works once the
        // action is added to it.
        window->addAction(action);
    }
}

}  // namespace zorvik
