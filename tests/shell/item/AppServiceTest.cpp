// The application's own bus interface on a private session bus, called the way the shell
// extension calls it.
#include "shell/item/AppService.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QSignalSpy>
#include <QTest>
#include <limits>
#include <memory>

#include "shell/app/AppDelegate.h"
#include "shell/app/SessionBus.h"
#include "shell/item/StatusItemChooser.h"
#include "shell/panel/Placement.h"
#include "store/ManualRunLoop.h"
#include "support/FakeHost.h"
#include "support/PrivateBus.h"

namespace zorvik {
namespace {

// Upper limit in milliseconds for each wait on the bus; the waits end as soon as their condition
// holds.
constexpr int waitMs = testing::PrivateBus::waitMs;

// Receives the TitleChanged signal on the extension's side.
class TitleListener final : public QObject {
    Q_OBJECT
  public:
    QList<TitleRunMessageList> received;
  public slots:
    // Taking the raw message lets the slot be connected without naming the signal's argument
    // types; the array of runs then arrives as a QDBusArgument and is unpacked by hand.
    void titleChanged(const QDBusMessage& message) {
        TitleRunMessageList runs;
        message.arguments().value(0).value<QDBusArgument>() >> runs;
        received.append(runs);
    }
};

// Runs the service and its caller in one process and one thread, over two connections to the same
// private bus. Members are destroyed in reverse order, so the declarations matter: the bus
// outlives the connections, the connections outlive the service, and the host and run loop outlive
// the delegate that refers to them.
class AppServiceTest : public ::testing::Test {
  protected:
    // A fatal assertion here makes GoogleTest skip the test body, so the tests can use the
    // connections and the service without checking them again.
    void SetUp() override {
        ASSERT_TRUE(bus_.start()) << "dbus-daemon (package dbus) did not start";
        appBus_ = std::make_unique<QDBusConnection>(bus_.connect(QStringLiteral("app")));
        clientBus_ = std::make_unique<QDBusConnection>(bus_.connect(QStringLiteral("client")));
        ASSERT_TRUE(appBus_->isConnected());
        ASSERT_TRUE(clientBus_->isConnected());
        service_ = std::make_unique<AppService>(*appBus_);
        ASSERT_TRUE(service_->isExported());
    }

    void TearDown() override {
        if (delegate_) {
            // The store can be kept alive by others after the delegate is gone. The weak pointer
            // watches for the last owner to let go while the loop runs the remaining work; a store
            // still alive after 20 seconds fails the test.
            std::weak_ptr<MonitorStore> store = delegate_->store().weak_from_this();
            delegate_.reset();
            EXPECT_TRUE(loop_.runUntil([&] { return store.expired(); }, std::chrono::seconds(20)));
        }
        // Goes after the delegate, which was attached to this service by reference.
        service_.reset();
    }

    // A call from `connection` (the extension's by default), waited for without blocking the
    // service's (same) thread.
    QDBusMessage call(const QString& method, const QVariantList& arguments = {},
                      QDBusConnection* connection = nullptr) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            AppService::serviceName, AppService::objectPath, AppService::interfaceName, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = (connection ? connection : clientBus_.get())->asyncCall(message);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, waitMs));
        // A failed call is recorded but does not stop the test, and the error reply is still
        // returned. Callers that read arguments must therefore cope with an empty list, as
        // remoteTitle() does.
        EXPECT_FALSE(pending.isError()) << pending.error().message().toStdString();
        return pending.reply();
    }

    // Asks over the bus instead of reading service_ directly, so the runs also pass through their
    // D-Bus encoding and back.
    TitleRunMessageList remoteTitle() {
        const QDBusMessage reply = call(QStringLiteral("GetTitle"));
        TitleRunMessageList runs;
        if (!reply.arguments().isEmpty()) reply.arguments().first().value<QDBusArgument>() >> runs;
        return runs;
    }

    testing::PrivateBus bus_;
    std::unique_ptr<QDBusConnection> appBus_, clientBus_;
    std::unique_ptr<AppService> service_;
    testing::FakeHost host_;
    ManualRunLoop loop_;
    std::unique_ptr<AppDelegate> delegate_;
};

TEST_F(AppServiceTest, TitleRunsCarryTextAndColourRole) {
    EXPECT_TRUE(remoteTitle().isEmpty());  // nothing composed yet
    // Four figures, the second of them missing. Each gives a label and a value, with separators
    // between the figures: 4 × 2 + 3 = 11 runs. Figure k, counted from 0, has its label at 3k and
    // its value at 3k + 1.
    service_->setTitle(composeStatusTitle(80, std::nullopt, 40, 95));
    const TitleRunMessageList runs = remoteTitle();
    ASSERT_EQ(runs.size(), 11);
    EXPECT_EQ(runs[0], (TitleRunMessage{QStringLiteral("CPU "), QStringLiteral("secondary")}));
    EXPECT_EQ(runs[1], (TitleRunMessage{QStringLiteral("80%"), QStringLiteral("orange")}));
    EXPECT_EQ(runs[2], (TitleRunMessage{QStringLiteral("   "), QStringLiteral("primary")}));
    // The missing figure keeps its place as a dash in the ordinary colour, so the positions of the
    // later runs do not shift.
    EXPECT_EQ(runs[4], (TitleRunMessage{QStringLiteral("—"), QStringLiteral("primary")}));
    EXPECT_EQ(runs[6], (TitleRunMessage{QStringLiteral("ОЗУ "), QStringLiteral("secondary")}));
    EXPECT_EQ(runs[7], (TitleRunMessage{QStringLiteral("40%"), QStringLiteral("primary")}));
    EXPECT_EQ(runs[10], (TitleRunMessage{QStringLiteral("95%"), QStringLiteral("red")}));
}

TEST_F(AppServiceTest, TitleChangedOnlyWhenTheRunsChange) {
    TitleListener listener;
    // Connected before the first setTitle(), since a signal sent earlier would not reach the
    // listener.
    ASSERT_TRUE(clientBus_->connect(AppService::serviceName, AppService::objectPath,
                                    AppService::interfaceName, QStringLiteral("TitleChanged"),
                                    &listener, SLOT(titleChanged(QDBusMessage))));
    service_->setTitle(composeStatusTitle(10, 20, 30, 40));
    service_->setTitle(composeStatusTitle(10, 20, 30, 40));      // same figures
    // 10.2 and 30.1 are shown as 10% and 30%, so the runs are equal to the previous ones although
    // the figures differ.
    service_->setTitle(composeStatusTitle(10.2, 20, 30.1, 40));  // same texts and colours
    service_->setTitle(composeStatusTitle(75, 20, 30, 40));      // 75 %, orange
    // Signals arrive in order: once the second one is here, no third is on its way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.received.size() >= 2; }, waitMs));
    call(QStringLiteral("GetTitle"));  // a round trip flushes anything still queued
    QTest::qWait(50);
    ASSERT_EQ(listener.received.size(), 2);
    EXPECT_EQ(listener.received[0][1].text, QStringLiteral("10%"));
    // The second signal carries the fourth title, which shows that the two repeats in between sent
    // nothing.
    EXPECT_EQ(listener.received[1][1],
              (TitleRunMessage{QStringLiteral("75%"), QStringLiteral("orange")}));
}

TEST_F(AppServiceTest, OpenPanelPassesTheRectangleAndActionsTheirCommands) {
    QSignalSpy panel(service_.get(), &AppService::openPanelRequested);
    call(QStringLiteral("OpenPanel"), {100, 0, 240, 32});
    call(QStringLiteral("OpenPanel"), {0, 0, 0, 0});
    call(QStringLiteral("OpenPanel"), {5, 5, -3, 10});  // nonsense size: no position known
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.count() == 3; }, waitMs));
    EXPECT_EQ(panel[0][0].toRect(), QRect(100, 0, 240, 32));
    // A rectangle without a positive width and height arrives as an invalid QRect, yet the request
    // itself is still emitted: the panel should open even when its place is unknown.
    EXPECT_FALSE(panel[1][0].toRect().isValid());
    EXPECT_FALSE(panel[2][0].toRect().isValid());

    QSignalSpy commands(service_.get(), &AppService::commandRequested);
    const std::pair<const char*, StatusItem::Command> cases[] = {
        {"ShowSettings", StatusItem::Command::settings},
        {"ShowAbout", StatusItem::Command::about},
        {"Quit", StatusItem::Command::quit}};
    for (const auto& [method, command] : cases) {
        call(QString::fromLatin1(method));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !commands.isEmpty(); }, waitMs)) << method;
        // takeFirst() empties the spy again, so the wait in the next round cannot be satisfied by
        // this round's command.
        EXPECT_EQ(commands.takeFirst()[0].value<StatusItem::Command>(), command) << method;
    }
}

TEST_F(AppServiceTest, PresenterIsConnectedUntilItUnregistersOrLeavesTheBus) {
    QSignalSpy changes(service_.get(), &AppService::presenterChanged);
    call(QStringLiteral("RegisterPresenter"));
    call(QStringLiteral("RegisterPresenter"));  // twice: still one presenter
    ASSERT_TRUE(QTest::qWaitFor([&] { return service_->presenterConnected(); }, waitMs));
    call(QStringLiteral("UnregisterPresenter"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service_->presenterConnected(); }, waitMs));

    // A presenter that crashes (its connection closes) is noticed through the bus.
    call(QStringLiteral("RegisterPresenter"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service_->presenterConnected(); }, waitMs));
    // Qt keeps a named connection open while a QDBusConnection object still refers to it, so ours
    // is dropped before the name is disconnected. From here on call() has no default connection to
    // use.
    clientBus_.reset();
    bus_.disconnect(QStringLiteral("client"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service_->presenterConnected(); }, waitMs));
    // Two registrations and two departures. The repeated RegisterPresenter adds no fifth change,
    // and a lost connection is reported just like an explicit UnregisterPresenter.
    ASSERT_EQ(changes.size(), 4);
    EXPECT_EQ(changes[0][0].toBool(), true);
    EXPECT_EQ(changes[1][0].toBool(), false);
    EXPECT_EQ(changes[2][0].toBool(), true);
    EXPECT_EQ(changes[3][0].toBool(), false);
}

TEST_F(AppServiceTest, ASecondInstanceDoesNotTakeTheName) {
    // A separate connection is needed here, because a bus name belongs to a connection and not to
    // a process.
    QDBusConnection other = bus_.connect(QStringLiteral("other"));
    AppService second(other);
    EXPECT_FALSE(second.isExported());
    EXPECT_TRUE(service_->isExported());
}

TEST_F(AppServiceTest, DelegatePublishesTitlesAndOpensThePanelUnderTheRectangle) {
    int quits = 0;
    delegate_ = std::make_unique<AppDelegate>(
        host_, loop_, [] { return 1000.0; }, [&] { ++quits; });
    // Attached before launch, so the title composed at launch already reaches the service and can
    // be read right afterwards.
    delegate_->attachService(*service_);
    // The presenter's item: the extension shows the title, the application nothing.
    delegate_->applicationDidFinishLaunching(std::make_unique<PresenterItem>());
    EXPECT_EQ(remoteTitle().size(), 11);

    call(QStringLiteral("OpenPanel"), {300, 0, 200, 30});
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate_->popover().isShown(); }, waitMs));
    // The rectangle spans x from 300 for 200 pixels, so its centre is at 400; its 30 rows are 0 to
    // 29, so 30 is the first row below it.
    const QRect panel = delegate_->popover().geometry();
    EXPECT_GE(panel.top(), 30);                            // below the title, never over it
    EXPECT_LE(std::abs(panel.center().x() - 400), 2);      // centred, to the pixel
    call(QStringLiteral("OpenPanel"), {300, 0, 200, 30});  // a second click closes it
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate_->popover().isShown(); }, waitMs));

    call(QStringLiteral("Quit"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, waitMs));
}

// Any int32 may come over the bus: rectangles far outside every screen, or ending past the
// largest int, are bounded before any arithmetic and the panel still opens on the screen.
TEST_F(AppServiceTest, ExtremeRectanglesAreBoundedAndThePanelOpensOnTheScreen) {
    constexpr int lowest = std::numeric_limits<int>::min();
    constexpr int highest = std::numeric_limits<int>::max();
    constexpr int limit = busCoordinateLimit;
    double now = 1000;  // each case a while after the last close: no reopening guard
    // The clock reads the local variable by reference, so advancing it in the loop moves the
    // delegate's time as well.
    delegate_ = std::make_unique<AppDelegate>(
        host_, loop_, [&now] { return now; }, [] {});
    delegate_->attachService(*service_);
    delegate_->applicationDidFinishLaunching(std::make_unique<PresenterItem>());
    QSignalSpy requested(service_.get(), &AppService::openPanelRequested);
    const QRect screen = currentScreens().front().geometry;
    // Each case pairs the four integers sent with the rectangle the service should pass on.
    // Positions are limited to ±limit and sizes to limit. In the second case 2147483645 + 3 would
    // exceed the largest int, so y is reduced while the small width and height stay. A negative
    // height in the last one gives a null rectangle.
    const struct {
        QVariantList arguments;
        QRect anchor;
    } cases[] = {
        {{lowest, lowest, highest, highest}, QRect(-limit, -limit, limit, limit)},
        {{0, 2147483645, 10, 3}, QRect(0, limit, 10, 3)},
        {{highest, highest, highest, highest}, QRect(limit, limit, limit, limit)},
        {{lowest, 0, 1, lowest}, QRect()},
    };
    for (const auto& c : cases) {
        now += 10;
        // The spy is not cleared between cases, so each one is checked as exactly one request more
        // than before.
        const int before = static_cast<int>(requested.count());
        call(QStringLiteral("OpenPanel"), c.arguments);
        ASSERT_TRUE(QTest::qWaitFor([&] { return delegate_->popover().isShown(); }, waitMs));
        ASSERT_EQ(requested.count(), before + 1);
        EXPECT_EQ(requested.last().at(0).toRect(), c.anchor);
        EXPECT_TRUE(screen.contains(delegate_->popover().geometry()))
            << delegate_->popover().geometry().x() << "," << delegate_->popover().geometry().y();
        // The panel has to be closed before the next case, since OpenPanel on an open panel would
        // close it.
        delegate_->popover().close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate_->popover().isShown(); }, waitMs));
    }
}

TEST_F(AppServiceTest, ChooserInstallsThePresenterItemWhileAPresenterIsConnected) {
    // One entry for each call of the installer: the kind of the item, or nullopt when the item is
    // taken away. Both variables are declared before the chooser because its callback refers to
    // them.
    std::vector<std::optional<StatusItem::Kind>> installed;
    std::unique_ptr<StatusItem> current;
    StatusItemChooser chooser(*appBus_, [&](std::unique_ptr<StatusItem> item) {
        installed.push_back(item ? std::optional(item->kind()) : std::nullopt);
        current = std::move(item);
    });
    // With the chooser as the receiver, Qt drops this connection when the chooser is destroyed at
    // the end of the test, while the service lives on until TearDown.
    QObject::connect(service_.get(), &AppService::presenterChanged, &chooser,
                     &StatusItemChooser::setPresenterConnected);
    chooser.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return installed.size() == 1; }, waitMs));
    EXPECT_EQ(installed[0], StatusItem::Kind::titleStrip);  // no panel host on this bus

    call(QStringLiteral("RegisterPresenter"));
    // A switch makes two calls, first an empty one that removes the old item and then the new
    // item. The count goes from 1 to 3 here and to 5 after unregistering, so two items are not
    // installed at the same time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return installed.size() == 3; }, waitMs));
    EXPECT_EQ(installed[1], std::nullopt);
    EXPECT_EQ(installed[2], StatusItem::Kind::presenter);

    call(QStringLiteral("UnregisterPresenter"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return installed.size() == 5; }, waitMs));
    EXPECT_EQ(installed[4], StatusItem::Kind::titleStrip);
    // Destroys the last item while the chooser and the bus connection still exist.
    current.reset();
}

// A second start of Zorvik asks the running one, over this interface, to open its panel.
TEST_F(AppServiceTest, SecondStartAsksTheRunningInstanceToOpenItsPanel) {
    QSignalSpy panel(service_.get(), &AppService::openPanelRequested);
    EXPECT_TRUE(askRunningInstanceToOpenPanel(*clientBus_, AppService::busName({})));
    // No wait is needed: the service runs in this same thread and has already emitted its request
    // by the time the function returns true.
    ASSERT_EQ(panel.count(), 1);
    EXPECT_TRUE(panel.at(0).first().toRect().isEmpty());  // no position known
    // Nobody on the bus: the second start is told so.
    service_.reset();
    EXPECT_FALSE(askRunningInstanceToOpenPanel(*clientBus_, AppService::busName({})));
    EXPECT_FALSE(askRunningInstanceToOpenPanel(QDBusConnection(QStringLiteral("no-bus")),
                                               AppService::busName({})));
}

TEST(SessionBus, FoundOnlyWhereItIsNeverStarted) {
    struct Case {
        const char* address;
        const char* runtime;
        bool socket;
        std::optional<std::string> expected;
    };
    // An address in the environment wins. Without one, the socket "bus" in the runtime directory
    // is used if it exists; if there is no socket, or no runtime directory to look in, there is no
    // address.
    const Case cases[] = {
        {"unix:path=/tmp/b", "/run/user/1", true, "unix:path=/tmp/b"},
        {"", "/run/user/1", true, "unix:path=/run/user/1/bus"},
        {"", "/run/user/1", false, std::nullopt},
        {"", "", true, std::nullopt},
    };
    for (const Case& c : cases) {
        // Replaces the process environment, so the result does not depend on the session the tests
        // run in. An unset variable reads as an empty string.
        auto getenv = [&](const char* name) -> std::string {
            if (std::string(name) == "DBUS_SESSION_BUS_ADDRESS") return c.address;
            if (std::string(name) == "XDG_RUNTIME_DIR") return c.runtime;
            return "";
        };
        // The probe ignores the path and gives the case's answer. In the last case it says yes, so
        // the missing runtime directory alone must rule the bus out.
        EXPECT_EQ(sessionBusAddress(getenv, [&](const std::string&) { return c.socket; }),
                  c.expected)
            << c.address << " " << c.runtime << " " << c.socket;
    }
}

}  // namespace
}  // namespace zorvik

#include "AppServiceTest.moc"
