#pragma once

#include <QDialog>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "platform/Host.h"
#include "shell/desktop/LaunchAtLogin.h"
#include "shell/item/AppService.h"
#include "shell/item/StatusItem.h"
#include "shell/panel/Popover.h"
#include "store/MonitorStore.h"
#include "store/RunLoop.h"
#include "views/AccountControl.h"
#include "views/PanelPresence.h"

namespace zorvik {

// What a click on the status item does: the context menu for the right button or with
// Control held, otherwise the popover toggles.
enum class ClickAction { contextMenu, togglePopover };
ClickAction classifyClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

// The application's shell: owns the one store for the run, the popover with the panel, the
// status item and the two windows; wires clicks, menus, the title and the panel's opening
// and closing. Everything runs on the GUI thread.
class AppDelegate final : public QObject {
    Q_OBJECT
  public:
    // Monotonic seconds (the re-open guard's clock).
    using MediaClock = std::function<double()>;
    static double steadySeconds();
    static constexpr double reopenGuard = 0.25;
    static constexpr int settingsMinWidth = 430, settingsMinHeight = 210;
    static constexpr int aboutMinWidth = 340, aboutMinHeight = 340;

    // `host` and `runLoop` outlive the delegate. `terminate` ends the application (quit).
    AppDelegate(platform::Host& host, RunLoop& runLoop, MediaClock clock = steadySeconds,
                std::function<void()> terminate = {});
    // The shell of a store made elsewhere (another machine's figures).
    explicit AppDelegate(std::shared_ptr<MonitorStore> store, MediaClock clock = steadySeconds,
                         std::function<void()> terminate = {});
    ~AppDelegate() override;

    // Launch: status item, popover with the panel, the title callback, the store's start,
    // and the first title.
    void applicationDidFinishLaunching(std::unique_ptr<StatusItem> statusItem);
    // Replaces the status item (the desktop's tray changed); null removes it.
    void setStatusItem(std::unique_ptr<StatusItem> statusItem);

    // The application's bus interface: it receives every title, and its callers open the
    // panel and the menu's actions. The service outlives the delegate's use of it.
    void attachService(AppService& service);
    // The desktop's own panel, whose switch the settings window shows when it is available
    // there; it must outlive the delegate's windows.
    void setPanelPresence(PanelPresence* presence) { panelPresence_ = presence; }
    // Another machine's account, which the settings window shows; it must outlive the
    // delegate's windows.
    void setAccount(AccountControl* account) { account_ = account; }

    // `anchor` is the item's rectangle on the screen; empty when no position is known.
    void statusItemClicked(QRect anchor, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // `fromWidget`: the anchor is a panel's own widget's, as its presenter tells it.
    void togglePopover(QRect anchor, bool fromWidget = false);
    // The context menu, under the item's left edge (above it for an item at the bottom).
    void showContextMenu(QRect anchor);
    // The context menu with its corner at a point the host chose.
    void showContextMenuAt(QPoint globalPos);
    void showSettings();
    void showAbout();
    void quit();
    void run(StatusItem::Command command);
    void updateTitle();

    MonitorStore& store() { return *store_; }
    Popover& popover() { return *popover_; }
    StatusItem* statusItem() const { return statusItem_.get(); }
    double lastCloseTime() const { return lastCloseTime_; }
    QDialog* settingsWindow() const { return settingsWindow_.get(); }
    QDialog* aboutWindow() const { return aboutWindow_.get(); }
    // The context menu while it is open.
    QMenu* contextMenu() const { return contextMenu_; }

  private:
    QMenu* buildContextMenu();
    std::unique_ptr<QDialog> buildWindow(QWidget* view, const QString& title, int minWidth,
                                         int minHeight);
    void present(QDialog& window);

    std::unique_ptr<StatusItem> statusItem_;
    QPointer<AppService> service_;
    std::unique_ptr<Popover> popover_;
    std::shared_ptr<MonitorStore> store_;
    double lastCloseTime_ = 0;
    // Where the item was at its last click: the panel's place when nothing better is known.
    QRect lastAnchor_;
    AutostartLoginItem loginItem_;  // before the settings window, which uses it
    PanelPresence* panelPresence_ = nullptr;
    AccountControl* account_ = nullptr;
    std::unique_ptr<QDialog> settingsWindow_;
    std::unique_ptr<QDialog> aboutWindow_;

    MediaClock clock_;
    std::function<void()> terminate_;
    QPointer<QMenu> contextMenu_;
};

}  // namespace zorvik
