/*
 * Prints the title to the terminal, or lists a server's instances. TitleReader has two sources:
 * the running application over D-Bus, and a store of its own, created only when the application is
 * unreachable, gone or gives no usable title; fromApplication_ keeps the store silent while the
 * application supplies the title. Both sources end in print(), which drops repeats and, without
 * follow, stops after one line. The two run functions keep on their stack what the callbacks
 * capture, and leave through _Exit once the event loop ends.
 */
#include "shell/app/TitleCommand.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

#include "format/StatusTitle.h"
#include "platform/linux/LinuxHost.h"
#include "sampling/PrometheusQuery.h"
#include "sampling/PrometheusReplyParts.h"
#include "shell/desktop/PrometheusSource.h"
#include "shell/desktop/QtRunLoop.h"
#include "shell/desktop/SecretServiceKeyring.h"
#include "shell/desktop/ServerAccount.h"
#include "shell/item/AppService.h"
#include "store/MonitorStore.h"

namespace zorvik {

namespace {

// a(ss) as it arrives: an array of (text, role) structures.
std::optional<std::vector<TitleRun>> runsOf(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>()) return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    // The reads below assume exactly this nesting, so any other signature is refused before the
    // first of them.
    if (argument.currentSignature() != QLatin1String("a(ss)")) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> pairs;
    argument.beginArray();
    while (!argument.atEnd()) {
        QString text, role;
        argument.beginStructure();
        argument >> text >> role;
        argument.endStructure();
        pairs.emplace_back(text.toStdString(), role.toStdString());
    }
    argument.endArray();
    return runsFromRoles(pairs);
}

}  // namespace

TitleReader::TitleReader(QDBusConnection bus, bool follow, TitleFormat format,
                         StoreFactory sampleStore, Print print)
    : bus_(std::move(bus)),
      follow_(follow),
      format_(format),
      sampleStore_(std::move(sampleStore)),
      print_(std::move(print)) {}

// The store is shared and may outlive the reader, while its callback captures `this`; clearing it
// keeps a later tick from calling into a destroyed reader.
TitleReader::~TitleReader() {
    if (store_) store_->onStatusChange = nullptr;
}

QDBusConnection TitleReader::sessionBusIfPresent() {
    QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) {
        const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus");
        if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && QFileInfo(socket).exists()) {
            address = QStringLiteral("unix:path=") + socket;
        }
    }
    // A connection name that was never connected gives an unconnected object, which start() takes
    // as the sign to sample by itself.
    if (address.isEmpty()) return QDBusConnection(QStringLiteral("zorvik-title-none"));
    return QDBusConnection::connectToBus(address, QStringLiteral("zorvik-title"));
}

void TitleReader::start() {
    if (!bus_.isConnected()) {
        sampleOwn();
        return;
    }
    if (follow_) {
        // Subscribed before the title is asked for, so a change that comes while the reply is
        // under way is not missed.
        bus_.connect(AppService::serviceName, AppService::objectPath, AppService::interfaceName,
                     QStringLiteral("TitleChanged"), this, SLOT(onTitleChanged(QDBusMessage)));
        // The application starting or quitting while we follow: switch sources.
        auto* watcher = new QDBusServiceWatcher(AppService::serviceName, bus_,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& owner) {
                    // Cleared for both directions: after a quit the own store may print again, and
                    // after a start it may go on printing until the new owner has answered.
                    fromApplication_ = false;
                    if (owner.isEmpty()) {
                        sampleOwn();
                    } else {
                        askApplication();
                    }
                });
    }
    askApplication();
}

// Asks once, without blocking. An error reply, no answer within two seconds or a reply of another
// shape all end in sampleOwn(), so there is a title even when the application cannot give one.
void TitleReader::askApplication() {
    auto* pending = new QDBusPendingCallWatcher(
        bus_.asyncCall(
            QDBusMessage::createMethodCall(AppService::serviceName, AppService::objectPath,
                                           AppService::interfaceName, QStringLiteral("GetTitle")),
            2000),
        this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* self) {
                self->deleteLater();
                const QDBusMessage reply = self->reply();
                if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1) {
                    if (const auto runs = runsOf(reply.arguments().first())) {
                        fromApplication_ = true;
                        print(*runs);
                        return;
                    }
                }
                sampleOwn();
            });
}

void TitleReader::onTitleChanged(const QDBusMessage& message) {
    // A malformed signal is ignored and leaves the current source as it is; a good one silences
    // the own samples, even if GetTitle had failed before.
    if (message.arguments().size() != 1) return;
    if (const auto runs = runsOf(message.arguments().first())) {
        fromApplication_ = true;
        print(*runs);
    }
}

void TitleReader::sampleOwn() {
    // Once created, the store keeps running while the application supplies the title; only its
    // printing is held back by fromApplication_.
    if (store_) return;  // already sampling; its next tick prints
    store_ = sampleStore_();
    MonitorStore* store = store_.get();
    // The raw pointer is deliberate: the store holds this callback, so a shared_ptr captured here
    // would make the store keep itself alive.
    store->onStatusChange = [this, store] {
        // This machine's first tick has no earlier processor reading to compare with.
        const auto& machine = store->otherMachine();
        // For this machine, tick count 1 returns here and 2 prints; another machine's store may
        // print at 1.
        if (fromApplication_ || (!machine && store->tickCount() < 2)) return;
        print(composeStatusTitle(store->cpu(), store->gpu(), store->ramPercent(),
                                 store->ssdPercent(), machine ? machine->shortName : ""));
    };
    store->start();
}

void TitleReader::print(const std::vector<TitleRun>& runs) {
    if (done_) return;
    std::string line = formatTitle(runs, format_);
    // last_ starts empty, so an empty first line is dropped as well, and without `follow` the
    // command goes on waiting for a text.
    if (line == last_) return;
    last_ = line;
    print_(line);
    if (!follow_) {
        // The quit is queued, so more ticks may arrive before the loop ends; done_ keeps them from
        // printing a second line.
        done_ = true;
        emit finished();
    }
}

int runTitleCommand(int argc, char** argv, const CommandLine& line) {
    QCoreApplication app(argc, argv);
    QtRunLoop runLoop;
    platform::LinuxHost host;
    const bool remote = !line.prometheus.empty();
    SecretServiceKeyring keyring(TitleReader::sessionBusIfPresent());
    // Resolved before the client is built, because the client takes its address from the result
    // and not from the command line.
    const ResolvedCredentials credentials =
        remote ? credentialsFromTerminal(line.prometheus, keyring) : ResolvedCredentials{};
    PrometheusClient client(QUrl(QString::fromStdString(credentials.address)), {});
    useCredentials(client, credentials.credentials);
    PrometheusSource source(client, line.instance);
    TitleReader reader(
        remote ? QDBusConnection(QStringLiteral("zorvik-title-none"))
               : TitleReader::sessionBusIfPresent(),
        line.follow, line.format,
        [&] {
            return remote
                       ? MonitorStore::create(host, runLoop, source,
                                              {line.instance, prometheus::shortName(line.instance)})
                       : MonitorStore::create(host, runLoop);
        },
        [](const std::string& text) {
            std::fputs((text + "\n").c_str(), stdout);
            // Output to a pipe is buffered in blocks; without the flush a program following the
            // title would get its lines late and in bunches.
            std::fflush(stdout);
        });
    // Queued, because a quit() made before exec() is running would have no effect and the command
    // would then not end.
    QObject::connect(&reader, &TitleReader::finished, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    reader.start();
    const int status = QCoreApplication::exec();
    // As the application itself: the store's worker may hold the host; exit without unwinding.
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace zorvik

namespace zorvik {

int runListCommand(int argc, char** argv, const CommandLine& line) {
    QCoreApplication app(argc, argv);
    SecretServiceKeyring keyring(TitleReader::sessionBusIfPresent());
    const ResolvedCredentials credentials = credentialsFromTerminal(line.prometheus, keyring);
    PrometheusClient client(QUrl(QString::fromStdString(credentials.address)), {});
    useCredentials(client, credentials.credentials);
    // Stays 1 unless a list of names was read, so each kind of failure ends with the same status.
    int status = 1;
    client.query(
        prometheus::instancesQuery(),
        [&](PrometheusClient::Result result, int http) {
            std::string problem;
            // The order matters: the result holds either a Failure or a JsonValue, so std::get is
            // valid only after this test, and the server's own refusal is looked for before the
            // reply is read as a list. An empty list prints nothing and still counts as success.
            if (const auto* failure = std::get_if<prometheus::Failure>(&result)) {
                problem = prometheus::failureText(*failure, http);
            } else if (auto refusal = prometheus::refusalText(std::get<JsonValue>(result), http)) {
                problem = std::move(*refusal);
            } else if (const auto names =
                           prometheus::readInstancesReply(std::get<JsonValue>(result))) {
                for (const auto& name : *names) std::fputs((name + "\n").c_str(), stdout);
                status = 0;
            } else {
                problem = prometheus::failureText(prometheus::Failure::notJson);
            }
            if (!problem.empty()) {
                std::fputs(("zorvik: " + prometheus::withoutCredentials(problem) + "\n").c_str(),
                           stderr);
            }
            QCoreApplication::quit();
        },
        PrometheusClient::listReplyLimit);
    QCoreApplication::exec();
    // The answer is out: a connection cut off mid-stream can hold up the network's teardown
    // for seconds, so exit without it, as the title command does.
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace zorvik
