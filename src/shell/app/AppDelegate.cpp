// shell/app: the application itself. Its start (main.cpp: the display check, one instance
// per session and source, the store, the item), the command line and --title, the session
// bus it joins, and AppDelegate, which ties the store, the status item, the panel and the
// windows together. Everything else of the shell is below it: app includes item, panel and
// desktop; none of them includes app.

#include "shell/app/AppDelegate.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "shell/item/Menus.h"
#include "shell/panel/Placement.h"
#include "shell/panel/WindowSystem.h"
#include "views/AboutView.h"
#include "views/AccountSetting.h"
#include "views/PanelActions.h"
#include "views/PanelPresenceSwitch.h"
#include "views/PanelView.h"
#include "views/SettingsView.h"

namespace zorvik {

ClickAction classifyClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    if (button == Qt::RightButton || modifiers.testFlag(Qt::ControlModifier)) {
        return ClickAction::contextMenu;
    }
    return ClickAction::togglePopover;
}

namespace {

// The content's fitting size, raised to the window's lower bound in each dimension; the
// window keeps that size (it cannot be resized by the user).
void fitWindowToContent(QWidget& window, QWidget& view, int minWidth, int minHeight) {
    const QSize fitting = view.hasHeightForWidth()
                              ? QSize(view.sizeHint().width(), view.heightForWidth(view.width()))
                              : view.sizeHint();
    window.setFixedSize(std::max(fitting.width(), minWidth), std::max(fitting.height(), minHeight));
}

// Refits a window whenever its layout asks for a new size.
class ContentFitter final : public QObject {
  public:
    ContentFitter(QWidget* window, QWidget* view, int minWidth, int minHeight)
        : QObject(window), view_(view), minWidth_(minWidth), minHeight_(minHeight) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest && view_) {
            fitWindowToContent(*static_cast<QWidget*>(watched), *view_, minWidth_, minHeight_);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QPointer<QWidget> view_;
    int minWidth_, minHeight_;
};

}  // namespace

double AppDelegate::steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

AppDelegate::AppDelegate(platform::Host& host, RunLoop& runLoop, MediaClock clock,
                         std::function<void()> terminate)
    : AppDelegate(MonitorStore::create(host, runLoop), std::move(clock), std::move(terminate)) {}

AppDelegate::AppDelegate(std::shared_ptr<MonitorStore> store, MediaClock clock,
                         std::function<void()> terminate)
    : popover_(std::make_unique<Popover>()),
      store_(std::move(store)),
      clock_(std::move(clock)),
      terminate_(std::move(terminate)) {
    if (!terminate_) terminate_ = [] { QCoreApplication::quit(); };
}

AppDelegate::~AppDelegate() {
    // The popover's close handler talks to the store; detach it before teardown.
    popover_->onDidClose = nullptr;
    popover_->onWillShow = nullptr;
}

void AppDelegate::applicationDidFinishLaunching(std::unique_ptr<StatusItem> statusItem) {
    QPointer<AppDelegate> weak(this);
    auto runLater = [weak](StatusItem::Command command) {
        if (weak) weak->run(command);
    };

    setStatusItem(std::move(statusItem));

    PanelActions actions;
    actions.openSettings = [weak] {
        if (weak) weak->showSettings();
    };
    actions.openAbout = [weak] {
        if (weak) weak->showAbout();
    };
    actions.quit = [weak] {
        if (weak) weak->quit();
    };
    popover_->setContent(new PanelView(store_, std::move(actions)));
    popover_->onWillShow = [weak] {
        if (!weak) return;
        weak->store_->panelWillOpen();
        if (weak->statusItem_) weak->statusItem_->setPanelOpen(true);
    };
    popover_->onDidClose = [weak] {
        if (!weak) return;
        weak->lastCloseTime_ = weak->clock_();
        weak->store_->panelDidClose();
        if (weak->statusItem_) weak->statusItem_->setPanelOpen(false);
    };
    installMainMenuShortcuts(popover_.get(), runLater);

    store_->onStatusChange = [weak] {
        if (weak) weak->updateTitle();
    };
    store_->start();
    updateTitle();
}

void AppDelegate::setStatusItem(std::unique_ptr<StatusItem> statusItem) {
    statusItem_ = std::move(statusItem);
    if (!statusItem_) return;
    statusItem_->setPanelOpen(popover_->isShown());
    connect(statusItem_.get(), &StatusItem::clicked, this, &AppDelegate::statusItemClicked);
    connect(statusItem_.get(), &StatusItem::contextMenuRequested, this,
            &AppDelegate::showContextMenuAt);
    connect(statusItem_.get(), &StatusItem::commandChosen, this, &AppDelegate::run);
    if (store_->tickCount() > 0) updateTitle();
}

void AppDelegate::attachService(AppService& service) {
    service_ = &service;
    connect(&service, &AppService::openPanelRequested, this,
            [this](QRect anchor) { togglePopover(anchor, true); });
    connect(&service, &AppService::commandRequested, this, &AppDelegate::run);
    if (store_->tickCount() > 0) updateTitle();
}

void AppDelegate::statusItemClicked(QRect anchor, Qt::MouseButton button,
                                    Qt::KeyboardModifiers modifiers) {
    if (!anchor.isEmpty()) lastAnchor_ = anchor;
    if (classifyClick(button, modifiers) == ClickAction::contextMenu) {
        showContextMenu(anchor);
    } else {
        togglePopover(anchor);
    }
}

void AppDelegate::togglePopover(QRect anchor, bool fromWidget) {
    if (popover_->isShown()) {
        popover_->close();  // the close handler records the time and tells the store
        lastCloseTime_ = clock_();
        return;
    }
    if (clock_() - lastCloseTime_ < reopenGuard) return;
    if (!statusItem_) return;
    const QRect widget = fromWidget ? anchor : QRect();
    // Opened without a click (a second start, the keyboard's way): beside the item all the
    // same, where its place is known, never over it.
    if (anchor.isEmpty()) anchor = statusItem_->knownGeometry();
    if (anchor.isEmpty()) anchor = lastAnchor_;
    // On the Wayland plugin, where no window places itself, the panel goes beside a panel's
    // widget (whose rectangle is its place on the screen) where the compositor lays windows out
    // by the screen's edges, and is an ordinary window that the compositor places otherwise;
    // through Xwayland it is one where the item's place is not known (its host tells none).
    const WindowSystem system = WindowSystem::current();
    if (system.wayland) {
        popover_->showBeside(widget);
    } else if (system.xwayland && anchor.isEmpty()) {
        popover_->showAsWindow();
    } else {
        popover_->showAttached(anchor);
    }
}

QMenu* AppDelegate::buildContextMenu() {
    QPointer<AppDelegate> weak(this);
    QMenu* menu = buildMenu(contextMenuEntries(), [weak](StatusItem::Command command) {
        if (weak) weak->run(command);
    });
    menu->setAttribute(Qt::WA_DeleteOnClose);
    contextMenu_ = menu;
    return menu;
}

void AppDelegate::showContextMenu(QRect anchor) {
    if (!statusItem_) return;
    if (anchor.isEmpty()) anchor = anchorAround(QCursor::pos());
    QMenu* menu = buildContextMenu();
    const QSize size = menu->sizeHint();
    menu->popup(attachedGeometry(anchor, size, size.height(), currentScreens(), Alignment::leading)
                    .topLeft());
}

void AppDelegate::showContextMenuAt(QPoint globalPos) {
    if (!statusItem_) return;
    buildContextMenu()->popup(globalPos);
}

void AppDelegate::run(StatusItem::Command command) {
    switch (command) {
        case StatusItem::Command::settings:
            showSettings();
            break;
        case StatusItem::Command::about:
            showAbout();
            break;
        case StatusItem::Command::quit:
            quit();
            break;
    }
}

void AppDelegate::quit() {
    terminate_();
}

void AppDelegate::updateTitle() {
    if (!statusItem_ && !service_) return;
    const auto& machine = store_->otherMachine();
    const StatusTitle title =
        makeStatusTitle(store_->cpu(), store_->gpu(), store_->ramPercent(), store_->ssdPercent(),
                        machine ? machine->shortName : std::string());
    if (service_) service_->setTitle(title.runs);
    if (statusItem_) statusItem_->setTitle(title);
}

std::unique_ptr<QDialog> AppDelegate::buildWindow(QWidget* view, const QString& title, int minWidth,
                                                  int minHeight) {
    auto window =
        std::make_unique<QDialog>(nullptr, Qt::Dialog | Qt::CustomizeWindowHint |
                                               Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(title);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view);
    layout->activate();
    fitWindowToContent(*window, *view, minWidth, minHeight);
    // The content may grow while the window is open (the settings error line): the window
    // follows it, so no text is cut, and never shrinks below its lower bound.
    new ContentFitter(window.get(), view, minWidth, minHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    QPointer<AppDelegate> weak(this);
    installMainMenuShortcuts(window.get(), [weak](StatusItem::Command command) {
        if (weak) weak->run(command);
    });
    return window;
}

void AppDelegate::present(QDialog& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

void AppDelegate::showSettings() {
    if (settingsWindow_ && settingsWindow_->isVisible()) {
        present(*settingsWindow_);
        return;
    }
    QPointer<AppDelegate> weak(this);
    auto* view = new SettingsView(
        loginItem_,
        [weak] {
            if (weak) weak->showAbout();
        },
        [weak] {
            if (weak && weak->settingsWindow_) weak->settingsWindow_->close();
        });
    if (panelPresence_ && panelPresence_->available())
        view->addSetting(new PanelPresenceSwitch(*panelPresence_));
    if (account_) view->addSetting(new AccountSetting(*account_));
    auto window =
        buildWindow(view, QStringLiteral("Настройки Zorvik"), settingsMinWidth, settingsMinHeight);
    if (settingsWindow_) settingsWindow_.release()->deleteLater();
    settingsWindow_ = std::move(window);
    present(*settingsWindow_);
}

void AppDelegate::showAbout() {
    if (aboutWindow_ && aboutWindow_->isVisible()) {
        present(*aboutWindow_);
        return;
    }
    QPointer<AppDelegate> weak(this);
    auto* view = new AboutView(
        [weak] {
            if (!weak) return;
            if (weak->aboutWindow_) weak->aboutWindow_->close();
            weak->showSettings();
        },
        [weak] {
            if (weak && weak->aboutWindow_) weak->aboutWindow_->close();
        });
    auto window = buildWindow(view, QStringLiteral("О Zorvik"), aboutMinWidth, aboutMinHeight);
    if (aboutWindow_) aboutWindow_.release()->deleteLater();
    aboutWindow_ = std::move(window);
    present(*aboutWindow_);
}

}  // namespace zorvik
