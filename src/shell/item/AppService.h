#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

#include "format/StatusTitle.h"
#include "shell/item/StatusItem.h"

class QDBusServiceWatcher;

namespace zorvik {

// (ss): one run of the title as it leaves the process: its text and its colour role.
struct TitleRunMessage {
    QString text;
    QString role;
    friend bool operator==(const TitleRunMessage&, const TitleRunMessage&) = default;
};
using TitleRunMessageList = QList<TitleRunMessage>;

TitleRunMessageList titleRunMessages(const std::vector<TitleRun>& runs);

QDBusArgument& operator<<(QDBusArgument& argument, const TitleRunMessage& run);
const QDBusArgument& operator>>(const QDBusArgument& argument, TitleRunMessage& run);

class AppServiceAdaptor;

// The application's own interface on the session bus: the title's runs (and a signal when
// they change), the panel under a given rectangle, the menu's three actions, and presenters:
// programs that show the title themselves (the GNOME Shell extension). While a presenter is
// registered the application shows no status item of its own.
class AppService final : public QObject, protected QDBusContext {
    Q_OBJECT
  public:
    static constexpr const char* serviceName = "example.zorvik.Zorvik";
    static constexpr const char* objectPath = "/example/zorvik/Zorvik";
    static constexpr const char* interfaceName = "example.zorvik.Zorvik1";

    // `name`: the bus name to own; another machine's Zorvik owns one of its own (busName).
    explicit AppService(QDBusConnection bus, QString name = QString::fromLatin1(serviceName));

    // The bus name of the Zorvik that shows the source `key` (an empty key: this machine).
    static QString busName(const QString& key);
    ~AppService() override;

    // False when the bus is missing or the name is another process's.
    bool isExported() const { return exported_; }

    // Publishes the runs; TitleChanged goes out only when they differ from the last ones.
    void setTitle(const std::vector<TitleRun>& runs);
    const TitleRunMessageList& title() const { return title_; }

    bool presenterConnected() const { return !presenters_.isEmpty(); }

    // Called by the adaptor for a caller on the bus; `caller` is its unique name.
    QString caller() const;
    void openPanel(int x, int y, int width, int height);
    void registerPresenter(const QString& caller);
    void unregisterPresenter(const QString& caller);

  signals:
    // The panel, attached to `anchor` (an empty rectangle: no position known), toggles.
    void openPanelRequested(QRect anchor);
    void commandRequested(zorvik::StatusItem::Command command);
    // A first presenter registered, or the last one left (or vanished from the bus).
    void presenterChanged(bool connected);

  private:
    QDBusConnection bus_;
    QString name_;
    bool exported_ = false;
    AppServiceAdaptor* adaptor_ = nullptr;
    QDBusServiceWatcher* watcher_ = nullptr;
    TitleRunMessageList title_;
    QStringList presenters_;
};

// The status item while a presenter shows the title: it draws nothing itself; the title
// reaches the presenter through the service.
class PresenterItem final : public StatusItem {
    Q_OBJECT
  public:
    using StatusItem::StatusItem;
    Kind kind() const override { return Kind::presenter; }
    void setTitle(const StatusTitle&) override {}
};

}  // namespace zorvik

Q_DECLARE_METATYPE(zorvik::TitleRunMessage)
