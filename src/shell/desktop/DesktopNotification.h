#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

namespace zorvik {

// One notification through the desktop's notification server (org.freedesktop.Notifications):
// shown with its actions, it tells which action the person chose, or that it was closed.
class DesktopNotification final : public QObject {
    Q_OBJECT
  public:
    // Why the server closed it: expired, dismissed by the person, closed by a call, other.
    enum class Closed { expired = 1, dismissed = 2, byCall = 3, other = 4 };

    explicit DesktopNotification(QDBusConnection bus, QObject* parent = nullptr);

    // `actions`: key and label in turn ("enable", "Включить", …). A new show replaces the one
    // this object showed before.
    void show(const QString& summary, const QString& body, const QStringList& actions = {});
    // The server's id of the notification shown, 0 before its answer.
    uint id() const { return id_; }

  signals:
    void actionInvoked(const QString& key);
    void closed(zorvik::DesktopNotification::Closed reason);
    // No notification server, or it refused.
    void failed();
    // The failure was that no notification server is on the bus.
    void serverMissing();

  private slots:
    void onActionInvoked(uint id, const QString& key);
    void onClosed(uint id, uint reason);

  private:
    QDBusConnection bus_;
    uint id_ = 0;
};

}  // namespace zorvik
