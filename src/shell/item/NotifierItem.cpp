#include "shell/item/NotifierItem.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "shell/item/MenuExporter.h"
#include "shell/item/X11Tray.h"
#include "shell/panel/Placement.h"
#include "shell/panel/WindowSystem.h"

namespace zorvik {

namespace {

constexpr double wideIconHeight = 22;
constexpr double wideIconPadding = 2;
// The thickest panel: a bar along a screen edge is at most this thick.
constexpr int maxPanelThickness = 96;

// The width of the title with every figure at its widest ("100%").
double widestTitleWidth() {
    static const double width = titleSize(composeStatusTitle(100, 100, 100, 100)).width();
    return width;
}

// Whether the pointer may be on the item: only a plain X11 session tells where it is.
bool pointerNearAPanel() {
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        WindowSystem::current().xwayland) {
        return true;
    }
    return pointerMayBeOnPanel(QCursor::pos(), currentScreens());
}

}  // namespace

// ---- org.kde.StatusNotifierItem ----------------------------------------------------------

class NotifierItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QList<zorvik::SniImage> IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(QList<zorvik::SniImage> OverlayIconPixmap READ noImages)
    Q_PROPERTY(QString AttentionIconName READ empty)
    Q_PROPERTY(QList<zorvik::SniImage> AttentionIconPixmap READ noImages)
    Q_PROPERTY(QString AttentionMovieName READ empty)
    Q_PROPERTY(QString IconAccessibleDesc READ accessibleDescription)
    Q_PROPERTY(QString AttentionAccessibleDesc READ accessibleDescription)
    Q_PROPERTY(zorvik::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)
    Q_PROPERTY(uint XAyatanaOrderingIndex READ orderingIndex)

  public:
    explicit NotifierItemAdaptor(NotifierItem* item) : QDBusAbstractAdaptor(item), item_(item) {}

    QString category() const { return QStringLiteral("SystemServices"); }
    QString id() const { return QStringLiteral("zorvik"); }
    QString title() const {
        item_->hostRead(NotifierItem::Property::title);
        return item_->title();
    }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconThemePath() const { return {}; }
    QString iconName() const { return item_->iconName(); }
    SniImageList iconPixmap() const {
        item_->hostReadIcon();
        return item_->iconPixmap();
    }
    QString empty() const { return {}; }
    SniImageList noImages() const { return {}; }
    SniToolTip toolTip() const {
        item_->hostRead(NotifierItem::Property::toolTip);
        return item_->toolTip();
    }
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(NotifierItem::menuPath); }
    QString label() const { return item_->label(); }
    QString accessibleDescription() const { return item_->accessibleDescription(); }
    QString labelGuide() const { return NotifierItem::labelGuide(); }
    uint orderingIndex() const { return 0; }

  public slots:
    void Activate(int x, int y) { item_->activate(x, y); }
    void SecondaryActivate(int x, int y) { item_->activate(x, y); }
    void ContextMenu(int x, int y) { item_->contextMenu(x, y); }
    void Scroll(int, const QString&) {}
    void ProvideXdgActivationToken(const QString&) {}

  signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

  private:
    NotifierItem* item_;
};

// ---- The item ----------------------------------------------------------------------------

NotifierItem::NotifierItem(QDBusConnection bus, bool wideIconHost, QString runtimeDirectory,
                           Clock clock, PointerCheck pointerMayBeOnItem)
    : bus_(std::move(bus)),
      wideIconHost_(wideIconHost),
      runtimeDirectory_(std::move(runtimeDirectory)),
      serviceName_(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(::getpid())),
      clock_(std::move(clock)),
      pointerMayBeOnItem_(std::move(pointerMayBeOnItem)) {
    if (!clock_) {
        clock_ = [] {
            using namespace std::chrono;
            return duration<double>(steady_clock::now().time_since_epoch()).count();
        };
    }
    if (!pointerMayBeOnItem_) pointerMayBeOnItem_ = pointerNearAPanel;
    registerDBusTypes();
    adaptor_ = new NotifierItemAdaptor(this);
    menu_ = std::make_unique<MenuExporter>();
    connect(menu_.get(), &MenuExporter::commandChosen, this, &StatusItem::commandChosen);
    // The host opens the menu on a click on the item: on X11 the pointer is on it then. (Through
    // Xwayland the pointer is not known while it is over the shell's own top bar.)
    connect(menu_.get(), &MenuExporter::menuOpened, this, [this] {
        if (QGuiApplication::platformName() == QLatin1String("xcb") &&
            !WindowSystem::current().xwayland) {
            menuOpenedAt_ = QCursor::pos();
        }
    });
    // The entry itself lies in the menu, away from the item.
    connect(menu_.get(), &MenuExporter::panelChosen, this, [this] {
        const QRect anchor = hostMenuAnchor(menuOpenedAt_, currentScreens());
        menuOpenedAt_.reset();
        emit clicked(anchor, Qt::LeftButton, Qt::NoModifier);
    });

    exported_ = bus_.isConnected() && bus_.registerService(serviceName_) &&
                bus_.registerObject(itemPath, this, QDBusConnection::ExportAdaptors) &&
                bus_.registerObject(menuPath, menu_.get(), QDBusConnection::ExportAdaptors);
    if (!exported_) return;

    watcher_ = new QDBusServiceWatcher(watcherService, bus_,
                                       QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this,
            [this] { registerWithWatcher(); });
    registerWithWatcher();
}

NotifierItem::~NotifierItem() {
    if (exported_) {
        bus_.unregisterObject(itemPath);
        bus_.unregisterObject(menuPath);
        bus_.unregisterService(serviceName_);
    }
    for (int generation : {0, 1}) {
        if (!runtimeDirectory_.isEmpty()) {
            QFile::remove(QDir(runtimeDirectory_)
                              .filePath(QStringLiteral("zorvik-title-%1.png").arg(generation)));
        }
    }
}

void NotifierItem::setPanelEntry(bool on) {
    menu_->setPanelEntry(on);
}

void NotifierItem::registerWithWatcher() {
    if (!exported_) return;
    // A new watcher, and perhaps new hosts: what the old ones showed no longer holds.
    toolTipUnanswered_ = titleUnanswered_ = 0;
    QDBusMessage call = QDBusMessage::createMethodCall(
        watcherService, "/StatusNotifierWatcher", watcherService, "RegisterStatusNotifierItem");
    call << serviceName_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* self) {
                emit registered(!self->isError());
                self->deleteLater();
            });
}

QString NotifierItem::labelGuide() {
    return QStringLiteral("CPU 100%   GPU 100%   ОЗУ 100%   SSD 100%");
}

QString NotifierItem::title() const {
    return panelOpen_ ? QString() : QStringLiteral("Zorvik");
}

QString NotifierItem::accessibleDescription() const {
    if (panelOpen_) return {};
    return QString::fromStdString(accessibleTitle(hasTitle_ ? plain_.toStdString() : ""));
}

SniToolTip NotifierItem::toolTip() const {
    if (panelOpen_) return {};
    return {QString(), {}, plain_, QString()};
}

void NotifierItem::hostRead(Property property) {
    unanswered(property) = 0;
    if (property != Property::toolTip) return;
    // (Read while the panel is open, it is empty: closing the panel tells the current one.)
    toolTipKnown_ = true;
    // The rest before the next announcement runs from the host's latest look.
    toolTipAnnouncedAt_ = clock_();
    // Read with the icon, in one GetAll: the hosts read the tooltip whenever they read the icon.
    if (iconJustRead_) iconBringsToolTip_ = true;
    iconJustRead_ = false;
}

void NotifierItem::hostReadIcon() {
    if (iconJustRead_) return;
    iconJustRead_ = true;
    // Nothing else read in the same turn (a Get of the icon alone): the tooltip comes apart.
    QTimer::singleShot(0, this, [this] {
        if (iconJustRead_) iconBringsToolTip_ = false;
        iconJustRead_ = false;
    });
}

void NotifierItem::announce(Property property) {
    int& count = unanswered(property);
    if (count >= unansweredLimit) return;
    ++count;
    if (property == Property::toolTip) {
        emit adaptor_->NewToolTip();
    } else {
        emit adaptor_->NewTitle();
    }
}

void NotifierItem::setPanelOpen(bool open) {
    if (open == panelOpen_) return;
    panelOpen_ = open;
    if (!exported_ || !hasTitle_) return;
    // Told at once either way: the host drops the shown tooltip, or has the current one again.
    toolTipKnown_ = true;
    toolTipAnnouncedAt_ = clock_();
    announce(Property::title);
    announce(Property::toolTip);
}

void NotifierItem::setTitle(const StatusTitle& title) {
    bool newIcon = false;
    const bool first = !hasTitle_;
    hasTitle_ = true;
    const LoadBars bars = loadBars(title.loads);
    if (first || (wideIconHost_ ? title.runs != runs_ : bars != bars_)) {
        runs_ = title.runs;
        bars_ = bars;
        iconPixmap_.clear();
        iconName_.clear();
        if (wideIconHost_ && !runtimeDirectory_.isEmpty()) {
            // A new file name each time, or the host keeps showing its cached image.
            imageGeneration_ = 1 - imageGeneration_;
            const QString path =
                QDir(runtimeDirectory_)
                    .filePath(QStringLiteral("zorvik-title-%1.png").arg(imageGeneration_));
            // At scale 1 (the host takes the file's pixels as logical ones) and as wide as
            // the widest title, so the item never changes its width.
            const double padding =
                wideIconPadding + std::max(0.0, widestTitleWidth() - titleSize(runs_).width()) / 2;
            const QImage image =
                renderTitle(runs_, wideIconHeight, 1.0, TitlePalette::forDarkBackground(), padding);
            if (image.save(path, "PNG")) iconName_ = path;
        }
        // Hosts prefer a pixmap to a named image: only items without an image get one.
        if (iconName_.isEmpty()) {
            for (int side : {22, 44}) {
                iconPixmap_.append(SniImage::fromImage(renderLoadIcon(bars_, side, 1.0)));
            }
        }
        emit adaptor_->NewIcon();
        newIcon = true;
    }

    const double now = clock_();
    const auto spaced = [now](const std::optional<double>& at, double gap) {
        return !at || now - *at >= gap;
    };
    const QString plain = QString::fromStdString(title.plain);
    if (first || plain != plain_) {
        plain_ = plain;
        toolTipKnown_ = false;
    }
    if (!toolTipKnown_ && !panelOpen_ && !(newIcon && iconBringsToolTip_) &&
        (spaced(toolTipAnnouncedAt_, toolTipRest) || pointerMayBeOnItem_())) {
        toolTipKnown_ = true;
        toolTipAnnouncedAt_ = now;
        announce(Property::toolTip);
    }

    // A wide-icon host shows the title in the icon; its label would repeat it.
    const QString label = wideIconHost_ && !iconName_.isEmpty() ? QString() : plain_;
    if (first || label != label_) {
        label_ = label;
        labelPending_ = true;
    }
    if (labelPending_ && spaced(labelAnnouncedAt_, labelInterval)) {
        labelPending_ = false;
        labelAnnouncedAt_ = now;
        emit adaptor_->XAyatanaNewLabel(label_, labelGuide());
    }
}

bool isPlausibleItemPoint(QPoint point, const std::vector<ScreenArea>& screens) {
    for (const auto& [geometry, available] : screens) {
        if (geometry.contains(point) && !available.contains(point)) return true;
    }
    return false;
}

QPoint itemPoint(QPoint host, QPoint pointer, const std::vector<ScreenArea>& screens) {
    // Further than this from the pointer, a host's point is not where the click was.
    constexpr int reach = 64;
    if (!isPlausibleItemPoint(host, screens)) return pointer;
    const bool pointerOnPanel = isPlausibleItemPoint(pointer, screens);
    return pointerOnPanel && (host - pointer).manhattanLength() > reach ? pointer : host;
}

QRect hostMenuAnchor(std::optional<QPoint> pointerAtMenu, const std::vector<ScreenArea>& screens) {
    if (pointerAtMenu && isPlausibleItemPoint(*pointerAtMenu, screens)) {
        return anchorAround(*pointerAtMenu);
    }
    if (screens.empty()) return {};
    const auto& [geometry, available] = screens.front();
    const int band = available.isEmpty() ? 0 : available.top() - geometry.top();
    const int side = band > 0 && band <= maxPanelThickness ? band : anchorAround({}).width();
    return {geometry.right() + 1 - side, geometry.top(), side, side};
}

bool pointerMayBeOnPanel(QPoint pointer, const std::vector<ScreenArea>& screens) {
    for (const auto& [geometry, available] : screens) {
        if (!geometry.contains(pointer)) continue;
        const QRect inner = geometry.adjusted(maxPanelThickness, maxPanelThickness,
                                              -maxPanelThickness, -maxPanelThickness);
        return !inner.contains(pointer);
    }
    return true;
}

QRect itemPlace(QPoint point, std::optional<QRect> windowUnder) {
    if (windowUnder && windowUnder->contains(point)) {
        const QRect& panel = *windowUnder;
        if (panel.height() <= maxPanelThickness && panel.width() > 3 * panel.height()) {
            return {point.x() - panel.height() / 2, panel.top(), panel.height(), panel.height()};
        }
        if (panel.width() <= maxPanelThickness && panel.height() > 3 * panel.width()) {
            return {panel.left(), point.y() - panel.width() / 2, panel.width(), panel.width()};
        }
    }
    return anchorAround(point);
}

namespace {

// The item's rectangle for a host's position: on X11 the host's position, or the pointer's
// when the host's cannot be the item's, widened to the panel under it; elsewhere a small
// rectangle around the host's position.
QRect itemAnchor(QPoint hostPoint) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return anchorAround(hostPoint);
    const QPoint point = itemPoint(hostPoint, QCursor::pos(), currentScreens());
    return itemPlace(point, x11TopLevelAt(point));
}

}  // namespace

void NotifierItem::activate(int x, int y) {
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    const QRect anchor = positionsOnScreen_ ? itemAnchor(boundedPoint(x, y)) : QRect();
    QTimer::singleShot(
        0, this, [this, anchor, modifiers] { emit clicked(anchor, Qt::LeftButton, modifiers); });
}

void NotifierItem::contextMenu(int x, int y) {
    const QPoint point = itemAnchor(boundedPoint(x, y)).center();
    QTimer::singleShot(0, this, [this, point] { emit contextMenuRequested(point); });
}

}  // namespace zorvik

#include "NotifierItem.moc"
