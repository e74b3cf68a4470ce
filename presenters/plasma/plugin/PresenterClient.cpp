/*
 * Follows the owner of a session bus name and turns its titles into runs for the view. When an
 * owner appears, the client subscribes to its signal, registers and asks for the current title.
 * Replies and signals both go through offer(), where pace_ decides whether show() runs at once or
 * hold_ brings the runs later. Calls go out only while owner_ is set, and titles from another
 * sender are dropped.
 */
#include "PresenterClient.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>

#include <algorithm>

namespace zorvik::plasma {

namespace {

const QString service = QStringLiteral("example.zorvik.Zorvik");
const QString path = QStringLiteral("/example/zorvik/Zorvik");
const QString interface = QStringLiteral("example.zorvik.Zorvik1");

}  // namespace

PresenterClient::PresenterClient(QObject* parent)
    : QObject(parent),
      bus_(QDBusConnection::sessionBus()),
      watcher_(
          new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this)) {
    clock_.start();
    hold_.setSingleShot(true);
    connect(&hold_, &QTimer::timeout, this, &PresenterClient::showPending);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                // Clearing comes first even when one owner replaces another directly, so the old
                // subscription and waiting title are gone before the new owner is taken up.
                vanished();
                if (!owner.isEmpty()) appeared(owner);
            });
    // The watcher reports changes only, so a Zorvik already running must be looked up here;
    // interface() is null without a bus connection.
    if (bus_.interface()) {
        const QDBusReply<QString> owner = bus_.interface()->serviceOwner(service);
        if (owner.isValid()) appeared(owner.value());
    }
}

PresenterClient::~PresenterClient() {
    if (!owner_.isEmpty()) call(QStringLiteral("UnregisterPresenter"));
}

QString PresenterClient::plainTitle() const {
    QString plain;
    for (const RunMessage& run : runs_) plain += run.text;
    return plain.trimmed();
}

void PresenterClient::openPanel(int x, int y, int width, int height) {
    call(QStringLiteral("OpenPanel"), {x, y, width, height});
}

void PresenterClient::showSettings() {
    call(QStringLiteral("ShowSettings"));
}

void PresenterClient::showAbout() {
    call(QStringLiteral("ShowAbout"));
}

void PresenterClient::quit() {
    call(QStringLiteral("Quit"));
}

void PresenterClient::appeared(const QString& owner) {
    owner_ = owner;
    // Subscribed before GetTitle is sent, so a title that changes in between still arrives as a
    // signal.
    bus_.connect(owner, path, interface, QStringLiteral("TitleChanged"), this,
                 SLOT(titleChanged(QDBusMessage)));
    call(QStringLiteral("RegisterPresenter"));
    auto message =
        QDBusMessage::createMethodCall(owner, path, interface, QStringLiteral("GetTitle"));
    message.setAutoStartService(false);
    auto* reply = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this, [this, owner, reply] {
        reply->deleteLater();
        // The owner may have changed while the reply was under way. An error reply yields no runs,
        // and offer() then leaves the title as it is.
        if (owner_ == owner) offer(messageRuns(reply->reply()));
    });
}

void PresenterClient::vanished() {
    if (!owner_.isEmpty())
        bus_.disconnect(owner_, path, interface, QStringLiteral("TitleChanged"), this,
                        SLOT(titleChanged(QDBusMessage)));
    owner_.clear();
    hold_.stop();
    pace_.stop();
    show({});
}

void PresenterClient::titleChanged(const QDBusMessage& message) {
    if (message.service() == owner_) offer(messageRuns(message));
}

void PresenterClient::offer(const std::optional<QVector<RunMessage>>& runs) {
    if (!runs) return;
    if (const auto now = pace_.offer(*runs, clock_.elapsed())) {
        show(*now);
    } else if (!hold_.isActive()) {
        // A running timer is left alone, so a stream of titles cannot postpone it. With an
        // interval of 250 ms, a title shown at 1000 and another at 1100, it runs 150 ms; one at
        // 1200 only replaces the waiting runs.
        hold_.start(int(std::max<qint64>(*pace_.due() - clock_.elapsed(), 0)));
    }
}

// A timer can fire slightly early; take() then gives nothing and the rest is waited out, at least
// 1 ms.
void PresenterClient::showPending() {
    if (const auto runs = pace_.take(clock_.elapsed()))
        show(*runs);
    else if (const auto due = pace_.due())
        hold_.start(int(std::max<qint64>(*due - clock_.elapsed(), 1)));
}

void PresenterClient::show(const QVector<RunMessage>& runs) {
    if (runs == runs_) return;
    // Read before runs_ changes, as shown() is derived from it.
    const bool wasShown = shown();
    runs_ = runs;
    emit runsChanged();
    if (shown() != wasShown) emit shownChanged();
}

// An asynchronous call while Zorvik runs; errors are not shown.
void PresenterClient::call(const QString& method, const QVariantList& arguments) {
    if (owner_.isEmpty()) return;
    auto message = QDBusMessage::createMethodCall(owner_, path, interface, method);
    message.setArguments(arguments);
    message.setAutoStartService(false);
    bus_.call(message, QDBus::NoBlock);
}

}  // namespace zorvik::plasma
