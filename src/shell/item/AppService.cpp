/*
 * Publishes the title over the session bus and keeps the list of programs that show it themselves.
 * Title runs come in through setTitle, are turned into text and role pairs, and are stored for
 * GetTitle and sent out with TitleChanged. Bus calls enter through the adaptor, which forwards
 * them to the service or raises its signals. A presenter leaves the list by its own call or when
 * the watcher sees its bus name vanish; both ways end in unregisterPresenter.
 */
#include "shell/item/AppService.h"

#include "format/TitleText.h"
#include "shell/panel/Placement.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>

namespace zorvik {

TitleRunMessageList titleRunMessages(const std::vector<TitleRun>& runs) {
    TitleRunMessageList messages;
    messages.reserve(static_cast<qsizetype>(runs.size()));
    for (const TitleRun& run : runs) {
        messages.append({QString::fromStdString(run.text),
                         QString::fromLatin1(titleColorName(run.color).data())});
    }
    return messages;
}

// The order of fields here is the wire format, so it must match operator>> below and the (ss)
// signature.
QDBusArgument& operator<<(QDBusArgument& argument, const TitleRunMessage& run) {
    argument.beginStructure();
    argument << run.text << run.role;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, TitleRunMessage& run) {
    argument.beginStructure();
    argument >> run.text >> run.role;
    argument.endStructure();
    return argument;
}

// Qt exports the public slots and signals of this class, so their names and parameter types are
// the bus protocol: renaming one breaks its callers. The service owns the adaptor as its QObject
// parent.
class AppServiceAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "example.zorvik.Zorvik1")

  public:
    explicit AppServiceAdaptor(AppService* service)
        : QDBusAbstractAdaptor(service), service_(service) {}

  public slots:
    zorvik::TitleRunMessageList GetTitle() { return service_->title(); }
    void OpenPanel(int x, int y, int width, int height) {
        service_->openPanel(x, y, width, height);
    }
    void ShowSettings() { emit service_->commandRequested(StatusItem::Command::settings); }
    void ShowAbout() { emit service_->commandRequested(StatusItem::Command::about); }
    void Quit() { emit service_->commandRequested(StatusItem::Command::quit); }
    // The caller shows the title itself until it calls UnregisterPresenter or leaves the bus.
    void RegisterPresenter() { service_->registerPresenter(service_->caller()); }
    // caller() has a value only while the bus call is being handled, so it is read here and not
    // later.
    void UnregisterPresenter() { service_->unregisterPresenter(service_->caller()); }

  signals:
    void TitleChanged(const QList<zorvik::TitleRunMessage>& runs);

  private:
    AppService* service_;
};

// The key is appended unchanged, so it may hold only characters allowed in a bus name: "7a" gives
// example.zorvik.Zorvik.m7a.
QString AppService::busName(const QString& key) {
    // A bus name's element may not start with a digit: the key follows a letter.
    return key.isEmpty() ? QString::fromLatin1(serviceName)
                         : QString::fromLatin1(serviceName) + QStringLiteral(".m") + key;
}

AppService::AppService(QDBusConnection bus, QString name)
    : bus_(std::move(bus)), name_(std::move(name)) {
    static const bool registered = [] {
        qDBusRegisterMetaType<TitleRunMessage>();
        qDBusRegisterMetaType<TitleRunMessageList>();
        return true;
    }();
    (void)registered;
    adaptor_ = new AppServiceAdaptor(this);
    // Without a bus the object stays usable but not exported, and watcher_ stays null.
    if (!bus_.isConnected()) return;
    watcher_ = new QDBusServiceWatcher(this);
    watcher_->setConnection(bus_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this,
            &AppService::unregisterPresenter);
    // The object goes up before the name, so a client that sees the name already finds the object
    // behind it. If the object cannot be registered, the name is not requested.
    exported_ =
        bus_.registerObject(QString::fromLatin1(objectPath), this) && bus_.registerService(name_);
    if (!exported_) bus_.unregisterObject(QString::fromLatin1(objectPath));
}

AppService::~AppService() {
    if (!exported_) return;
    bus_.unregisterService(name_);
    bus_.unregisterObject(QString::fromLatin1(objectPath));
}

QString AppService::caller() const {
    return calledFromDBus() ? message().service() : QString();
}

void AppService::setTitle(const std::vector<TitleRun>& runs) {
    TitleRunMessageList next = titleRunMessages(runs);
    // An equal title ends here, which spares the bus a signal on each unchanged update.
    if (next == title_) return;
    title_ = std::move(next);
    emit adaptor_->TitleChanged(title_);
}

void AppService::openPanel(int x, int y, int width, int height) {
    // Zero or negative sizes mean "no position known"; the rest is bounded before any use.
    emit openPanelRequested(boundedRect(x, y, width, height));
}

void AppService::registerPresenter(const QString& caller) {
    // A repeated registration changes nothing, so one later unregister is enough to remove the
    // caller.
    if (caller.isEmpty() || presenters_.contains(caller)) return;
    presenters_.append(caller);
    watcher_->addWatchedService(caller);
    // It may have left between its call and the watch.
    if (bus_.interface() && !bus_.interface()->isServiceRegistered(caller).value()) {
        unregisterPresenter(caller);
        return;
    }
    // Only the step from none to one is announced; a second presenter joins silently.
    if (presenters_.size() == 1) emit presenterChanged(true);
}

void AppService::unregisterPresenter(const QString& caller) {
    // An unknown caller is ignored. This also covers a presenter that unregistered and then left
    // the bus.
    if (!presenters_.removeOne(caller)) return;
    if (watcher_) watcher_->removeWatchedService(caller);
    if (presenters_.isEmpty()) emit presenterChanged(false);
}

}  // namespace zorvik

#include "AppService.moc"
