#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

namespace zorvik::testing {

// A session bus of the test's own: a dbus-daemon started for it, and named connections to
// it that are closed (and the daemon killed) when the bus goes.
class PrivateBus final {
  public:
    static constexpr int waitMs = 5000;

    // False when dbus-daemon is missing or did not start.
    bool start() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) return false;
        daemon_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(waitMs)) return false;
        if (!QTest::qWaitFor([this] { return daemon_.canReadLine(); }, waitMs)) return false;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        return !address_.isEmpty();
    }

    QDBusConnection connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

    void disconnect(const QString& name) {
        names_.removeAll(name);
        QDBusConnection::disconnectFromBus(name);
    }

    ~PrivateBus() {
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.kill();
            daemon_.waitForFinished(waitMs);
        }
    }

  private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

}  // namespace zorvik::testing
