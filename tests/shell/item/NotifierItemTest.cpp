// The StatusNotifierItem on a private session bus, with a small watcher and host written here.
#include "shell/item/NotifierItem.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <limits>

#include "shell/app/AppDelegate.h"
#include "shell/item/StatusItemChooser.h"
#include "store/ManualRunLoop.h"
#include "support/FakeHost.h"
#include "support/PrivateBus.h"

namespace zorvik {

// The panel side of the protocol: the watcher that items register with.
class FakeWatcher final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

  public:
    bool isHostRegistered() const { return true; }
    QStringList items() const { return registered; }
    int protocolVersion() const { return 0; }

    QStringList registered;

  public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        registered << service;
        emit StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString&) {}

  signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();
};

// The item's signals as a host on the bus receives them.
class ItemSignals final : public QObject {
    Q_OBJECT
  public:
    QStringList received;
  public slots:
    void onSignal(const QDBusMessage& message) { received << message.member(); }
};

namespace {

constexpr int waitMs = 5000;

class NotifierItemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(bus_.start()) << "dbus-daemon (package dbus) did not start";
        watcherBus_ = std::make_unique<QDBusConnection>(connect(QStringLiteral("watcher")));
        hostBus_ = std::make_unique<QDBusConnection>(connect(QStringLiteral("host")));
        itemBus_ = std::make_unique<QDBusConnection>(connect(QStringLiteral("item")));
        startWatcher();
        ASSERT_TRUE(runtime_.isValid());
    }

    void TearDown() override {
        if (delegate_) {
            // Let an in-flight scan hand the store back before the loop and host go: wait for
            // the hand-back itself, not for a fixed time.
            std::weak_ptr<MonitorStore> store = delegate_->store().weak_from_this();
            delegate_.reset();
            EXPECT_TRUE(loop_.runUntil([&] { return store.expired(); }, std::chrono::seconds(20)))
                << "the process scan never handed the store back";
        }
        item_.reset();
        watcher_.reset();
    }

    QDBusConnection connect(const QString& name) {
        QDBusConnection connection = bus_.connect(name);
        EXPECT_TRUE(connection.isConnected()) << name.toStdString();
        return connection;
    }

    void startWatcher() {
        watcher_ = std::make_unique<FakeWatcher>();
        ASSERT_TRUE(watcherBus_->registerObject(
            QStringLiteral("/StatusNotifierWatcher"), watcher_.get(),
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(watcherBus_->registerService(NotifierItem::watcherService));
    }

    void stopWatcher() {
        watcherBus_->unregisterService(NotifierItem::watcherService);
        watcherBus_->unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        watcher_.reset();
    }

    NotifierItem& makeItem(bool wide = false) {
        item_ = std::make_unique<NotifierItem>(*itemBus_, wide, runtime_.path());
        return *item_;
    }

    // A call from the host, waited for without blocking the item's (same) thread.
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(item_ ? item_->serviceName() : "",
                                                              path, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = hostBus_->asyncCall(message, waitMs);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, waitMs));
        EXPECT_FALSE(pending.isError()) << pending.error().message().toStdString();
        return pending.reply();
    }

    // The exported menu's layout from the root, with the given properties (all when empty).
    MenuLayoutItem menuLayout(const QStringList& properties = {}) {
        registerDBusTypes();
        const QDBusMessage reply =
            call(NotifierItem::menuPath, QStringLiteral("com.canonical.dbusmenu"),
                 QStringLiteral("GetLayout"), {0, -1, properties});
        MenuLayoutItem root;
        EXPECT_EQ(reply.arguments().size(), 2);
        if (reply.arguments().size() == 2) reply.arguments().at(1).value<QDBusArgument>() >> root;
        return root;
    }

    // The item's signals, as a host that follows all of them hears them.
    // An item on a manual clock (`now`) whose pointer check always answers `pointerOnItem`.
    void makeTimedItem(double& now, bool pointerOnItem) {
        item_ = std::make_unique<NotifierItem>(
            *itemBus_, false, runtime_.path(), [&now] { return now; },
            [pointerOnItem] { return pointerOnItem; });
    }

    void listen(ItemSignals& heard) {
        for (const char* name : {"NewIcon", "NewToolTip", "XAyatanaNewLabel", "NewTitle",
                                 "NewStatus", "NewAttentionIcon", "NewOverlayIcon"}) {
            ASSERT_TRUE(hostBus_->connect(item_->serviceName(), NotifierItem::itemPath,
                                          QStringLiteral("org.kde.StatusNotifierItem"),
                                          QString::fromLatin1(name), &heard,
                                          SLOT(onSignal(QDBusMessage))));
        }
        // The bus has the subscriptions once it answers a later call from the same connection.
        ASSERT_TRUE(hostBus_->interface()->isServiceRegistered(item_->serviceName()).value());
    }

    // One property read as a host reads it (Get); also orders the item's earlier signals
    // before its answer.
    QVariant itemProperty(const QString& name) {
        const QDBusMessage reply =
            call(NotifierItem::itemPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("Get"), {QStringLiteral("org.kde.StatusNotifierItem"), name});
        return reply.arguments().isEmpty()
                   ? QVariant()
                   : reply.arguments().first().value<QDBusVariant>().variant();
    }

    QVariantMap itemProperties() {
        const QDBusMessage reply =
            call(NotifierItem::itemPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("GetAll"), {QStringLiteral("org.kde.StatusNotifierItem")});
        if (reply.arguments().isEmpty()) return {};
        QVariantMap map;
        reply.arguments().first().value<QDBusArgument>() >> map;
        return map;
    }

    testing::PrivateBus bus_;
    std::unique_ptr<QDBusConnection> watcherBus_, hostBus_, itemBus_;
    testing::FakeHost host_;
    ManualRunLoop loop_;
    std::unique_ptr<FakeWatcher> watcher_;
    std::unique_ptr<NotifierItem> item_;
    std::unique_ptr<AppDelegate> delegate_;
    QTemporaryDir runtime_;
};

TEST_F(NotifierItemTest, RegistersWithTheWatcher) {
    NotifierItem& item = makeItem();
    ASSERT_TRUE(item.isExported());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return watcher_->registered.contains(item.serviceName()); }, waitMs));
    EXPECT_TRUE(item.serviceName().startsWith(QStringLiteral("org.kde.StatusNotifierItem-")));
}

TEST_F(NotifierItemTest, PropertiesCarryTheTitle) {
    NotifierItem& item = makeItem();
    const StatusTitle title = makeStatusTitle(12, std::nullopt, 40, 95);
    item.setTitle(title);
    const QVariantMap properties = itemProperties();
    EXPECT_EQ(properties.value(QStringLiteral("Id")).toString(), QStringLiteral("zorvik"));
    EXPECT_EQ(properties.value(QStringLiteral("Title")).toString(), QStringLiteral("Zorvik"));
    EXPECT_EQ(properties.value(QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    EXPECT_EQ(properties.value(QStringLiteral("XAyatanaLabel")).toString(),
              QStringLiteral("CPU 12%   GPU —   ОЗУ 40%   SSD 95%"));
    EXPECT_FALSE(properties.value(QStringLiteral("ItemIsMenu")).toBool());
    EXPECT_EQ(properties.value(QStringLiteral("Menu")).value<QDBusObjectPath>().path(),
              QStringLiteral("/MenuBar"));

    SniToolTip toolTip;
    properties.value(QStringLiteral("ToolTip")).value<QDBusArgument>() >> toolTip;
    EXPECT_EQ(toolTip.title, QString::fromStdString(title.plain));

    SniImageList icons;
    properties.value(QStringLiteral("IconPixmap")).value<QDBusArgument>() >> icons;
    ASSERT_FALSE(icons.isEmpty());
    EXPECT_EQ(icons.first().width, 22);
    EXPECT_EQ(icons.first().height, 22);
    EXPECT_EQ(icons.first().pixels.size(), 22 * 22 * 4);
    // The last bar (SSD at 95 %) holds red pixels: ARGB in network order, alpha first.
    bool red = false;
    const auto* bytes = reinterpret_cast<const uchar*>(icons.first().pixels.constData());
    for (int i = 0; i < 22 * 22; ++i) {
        if (bytes[4 * i] == 255 && bytes[4 * i + 1] > 200 && bytes[4 * i + 2] < 120) red = true;
    }
    EXPECT_TRUE(red);
}

TEST_F(NotifierItemTest, WideIconHostsGetTheStyledTitleAsAWideImage) {
    NotifierItem& item = makeItem(true);
    item.setTitle(makeStatusTitle(50, 10, 40, 63));
    const QString first = itemProperties().value(QStringLiteral("IconName")).toString();
    ASSERT_FALSE(first.isEmpty());
    const QImage image(first);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), image.height() * 3 / 2);
    // The title is in the icon; the label stays empty so it is not shown twice.
    EXPECT_TRUE(itemProperties().value(QStringLiteral("XAyatanaLabel")).toString().isEmpty());
    // A changed title gets a new file name, so the host reloads it.
    item.setTitle(makeStatusTitle(51, 10, 40, 63));
    const QString second = itemProperties().value(QStringLiteral("IconName")).toString();
    EXPECT_NE(second, first);
    EXPECT_TRUE(QImage(second).width() > 0);
    // No pixmap: the host would draw it instead of the image. Drawn at scale 1, and as wide
    // for a short title as for the widest one, so the item never changes its width.
    SniImageList icons;
    itemProperties().value(QStringLiteral("IconPixmap")).value<QDBusArgument>() >> icons;
    EXPECT_TRUE(icons.isEmpty());
    EXPECT_EQ(image.height(), 22);
    item.setTitle(makeStatusTitle(100, 100, 100, 100));
    const QImage widest(itemProperties().value(QStringLiteral("IconName")).toString());
    item.setTitle(makeStatusTitle(1, std::nullopt, 2, 3));
    const QImage narrow(itemProperties().value(QStringLiteral("IconName")).toString());
    EXPECT_LE(std::abs(widest.width() - image.width()), 1);
    EXPECT_LE(std::abs(narrow.width() - image.width()), 1);
}

TEST_F(NotifierItemTest, ItemInWordsAndAPanelEntryWhereALeftClickOpensTheMenu) {
    NotifierItem& item = makeItem();
    item.setTitle(makeStatusTitle(12, std::nullopt, 40, 95));
    EXPECT_EQ(itemProperties().value(QStringLiteral("IconAccessibleDesc")).toString(),
              QStringLiteral("Zorvik — загрузка системы: CPU 12%, GPU —, ОЗУ 40%, SSD 95%"));

    item.setPanelEntry(true);
    const MenuLayoutItem root = menuLayout();
    ASSERT_EQ(root.children.size(), 6);
    EXPECT_EQ(root.children[0].properties.value(QStringLiteral("label")).toString(),
              QStringLiteral("Открыть панель"));
    EXPECT_EQ(root.children[1].properties.value(QStringLiteral("type")).toString(),
              QStringLiteral("separator"));
    EXPECT_EQ(root.children[2].properties.value(QStringLiteral("label")).toString(),
              QStringLiteral("Настройки…"));

    QSignalSpy clicked(&item, &StatusItem::clicked);
    call(NotifierItem::menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
         {root.children[0].id, QStringLiteral("clicked"),
          QVariant::fromValue(QDBusVariant(QString())), 0u});
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicked.count() == 1; }, waitMs));
    EXPECT_EQ(clicked.first().at(1).value<Qt::MouseButton>(), Qt::LeftButton);
}

TEST_F(NotifierItemTest, ActivateShowsThePopoverAndContextMenuTheMenu) {
    testing::FakeHost host;
    ManualRunLoop loop;
    int quits = 0;
    delegate_ = std::make_unique<AppDelegate>(
        host, loop, [] { return 1000.0; }, [&] { ++quits; });
    item_ = std::make_unique<NotifierItem>(*itemBus_, false, runtime_.path());
    NotifierItem* item = item_.get();
    delegate_->applicationDidFinishLaunching(std::move(item_));
    item_.reset();
    const QString service = item->serviceName();
    auto callItem = [&](const QString& method) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            service, NotifierItem::itemPath, QStringLiteral("org.kde.StatusNotifierItem"), method);
        message << 300 << 30;
        QDBusPendingCall pending = hostBus_->asyncCall(message, waitMs);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, waitMs));
        EXPECT_FALSE(pending.isError());
    };

    callItem(QStringLiteral("Activate"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate_->popover().isShown(); }, waitMs));
    // Attached below the point the host gave, not over it.
    EXPECT_GT(delegate_->popover().y(), 30);
    EXPECT_FALSE(delegate_->popover().geometry().contains(QPoint(300, 30)));
    delegate_->popover().close();

    callItem(QStringLiteral("ContextMenu"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return delegate_->contextMenu() && delegate_->contextMenu()->isVisible(); }, waitMs));
    EXPECT_EQ(delegate_->contextMenu()->actions().size(), 4);
    EXPECT_FALSE(delegate_->popover().isShown());
    delegate_->contextMenu()->close();

    // The host-drawn menu's "Выход" quits.
    QDBusMessage event = QDBusMessage::createMethodCall(service, NotifierItem::menuPath,
                                                        QStringLiteral("com.canonical.dbusmenu"),
                                                        QStringLiteral("Event"));
    event << 4 << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QString())) << 0u;
    hostBus_->asyncCall(event);
    EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, waitMs));
}

TEST_F(NotifierItemTest, MenuLayoutListsTheFourEntriesInOrder) {
    makeItem();
    const MenuLayoutItem root = menuLayout();
    EXPECT_EQ(root.id, 0);
    ASSERT_EQ(root.children.size(), 4);
    const QStringList labels = {
        QStringLiteral("Настройки…"), QStringLiteral("О Zorvik"), {}, QStringLiteral("Выход")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(root.children[i].id, i + 1);
        EXPECT_EQ(root.children[i].properties.value(QStringLiteral("label")).toString(), labels[i]);
    }
    EXPECT_EQ(root.children[2].properties.value(QStringLiteral("type")).toString(),
              QStringLiteral("separator"));

    // Choosing an entry emits its command.
    QSignalSpy chosen(item_.get(), &StatusItem::commandChosen);
    call(NotifierItem::menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
         {1, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.count() == 1; }, waitMs));
    EXPECT_EQ(chosen.first().first().value<StatusItem::Command>(), StatusItem::Command::settings);
}

// Every member of both objects, as "interface.member(in-types)->(out-types)" for methods and
// "interface.member(types)" for signals, read from the introspection data hosts read.
QStringList introspectedMembers(const QString& xml) {
    QStringList members;
    QXmlStreamReader reader(xml);
    QString interface, member, in, out;
    bool isSignal = false;
    while (!reader.atEnd()) {
        reader.readNext();
        const auto name = reader.name();
        if (reader.isStartElement()) {
            const auto attributes = reader.attributes();
            if (name == QLatin1String("interface")) {
                interface = attributes.value(QLatin1String("name")).toString();
            } else if (name == QLatin1String("method") || name == QLatin1String("signal")) {
                member = attributes.value(QLatin1String("name")).toString();
                isSignal = name == QLatin1String("signal");
                in.clear();
                out.clear();
            } else if (name == QLatin1String("arg")) {
                const bool isOut =
                    attributes.value(QLatin1String("direction")) == QLatin1String("out");
                (isOut ? out : in) +=
                    attributes.value(QLatin1String("type")).toString() + QLatin1Char(' ');
            } else if (name == QLatin1String("property")) {
                members << QStringLiteral("%1.%2 %3")
                               .arg(interface, attributes.value(QLatin1String("name")).toString(),
                                    attributes.value(QLatin1String("type")).toString());
            }
        } else if (reader.isEndElement() &&
                   (name == QLatin1String("method") || name == QLatin1String("signal"))) {
            members << QStringLiteral("%1.%2(%3)%4")
                           .arg(interface, member, (isSignal ? in + out : in).trimmed(),
                                isSignal ? QString() : QStringLiteral("->(%1)").arg(out.trimmed()));
        }
    }
    return members;
}

TEST_F(NotifierItemTest, ExportsEveryMemberWithTheProtocolTypes) {
    makeItem();
    QStringList members;
    for (const char* path : {NotifierItem::itemPath, NotifierItem::menuPath}) {
        const QDBusMessage reply =
            call(QString::fromLatin1(path), QStringLiteral("org.freedesktop.DBus.Introspectable"),
                 QStringLiteral("Introspect"));
        ASSERT_EQ(reply.arguments().size(), 1);
        members << introspectedMembers(reply.arguments().first().toString());
    }
    const QString item = QStringLiteral("org.kde.StatusNotifierItem.");
    const QString menu = QStringLiteral("com.canonical.dbusmenu.");
    const QStringList expected = {
        item + "Activate(i i)->()",
        item + "SecondaryActivate(i i)->()",
        item + "ContextMenu(i i)->()",
        item + "Scroll(i s)->()",
        item + "ProvideXdgActivationToken(s)->()",
        item + "NewTitle()",
        item + "NewIcon()",
        item + "NewToolTip()",
        item + "NewStatus(s)",
        item + "XAyatanaNewLabel(s s)",
        item + "IconPixmap a(iiay)",
        item + "ToolTip (sa(iiay)ss)",
        item + "Menu o",
        menu + "GetLayout(i i as)->(u (ia{sv}av))",
        menu + "GetGroupProperties(ai as)->(a(ia{sv}))",
        menu + "GetProperty(i s)->(v)",
        menu + "Event(i s v u)->()",
        menu + "EventGroup(a(isvu))->(ai)",
        menu + "AboutToShow(i)->(b)",
        menu + "AboutToShowGroup(ai)->(ai ai)",
        menu + "ItemsPropertiesUpdated(a(ia{sv}) a(ias))",
        menu + "LayoutUpdated(u i)",
        menu + "ItemActivationRequested(i u)",
        menu + "Version u",
    };
    for (const QString& member : expected) {
        EXPECT_TRUE(members.contains(member)) << member.toStdString() << " is not in\n"
                                              << members.join(QLatin1Char('\n')).toStdString();
    }
}

// A host that passes a place inside its own drawing of the item (waybar) tells no place on
// the screen: the click carries an empty anchor.
TEST_F(NotifierItemTest, ActivateFromAHostWithoutScreenPlacesTellsNoPlace) {
    NotifierItem& item = makeItem();
    QSignalSpy clicked(&item, &StatusItem::clicked);
    for (const bool onScreen : {true, false}) {
        item.setPositionsOnScreen(onScreen);
        QDBusMessage message = QDBusMessage::createMethodCall(
            item.serviceName(), NotifierItem::itemPath,
            QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
        message << 8 << 14;
        const int before = clicked.count();
        hostBus_->asyncCall(message, waitMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return clicked.count() > before; }, waitMs));
        const QRect anchor = clicked.last().at(0).toRect();
        EXPECT_EQ(anchor.isEmpty(), !onScreen);
        if (onScreen) {
            EXPECT_TRUE(anchor.contains(QPoint(8, 14)));
        }
    }
}

// A host may send any int32 as the click's place: it is bounded before any arithmetic.
TEST_F(NotifierItemTest, ExtremePositionsAreBounded) {
    constexpr int lowest = std::numeric_limits<int>::min();
    constexpr int highest = std::numeric_limits<int>::max();
    constexpr int limit = busCoordinateLimit;
    NotifierItem& item = makeItem();
    QSignalSpy clicked(&item, &StatusItem::clicked);
    QSignalSpy menuAsked(&item, &StatusItem::contextMenuRequested);
    const QString sni = QStringLiteral("org.kde.StatusNotifierItem");
    const struct {
        int x, y;
        QPoint bounded;
    } cases[] = {
        {lowest, lowest, {-limit, -limit}},
        {highest, highest, {limit, limit}},
        {lowest, highest, {-limit, limit}},
    };
    for (const auto& c : cases) {
        call(NotifierItem::itemPath, sni, QStringLiteral("Activate"), {c.x, c.y});
        call(NotifierItem::itemPath, sni, QStringLiteral("ContextMenu"), {c.x, c.y});
    }
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return clicked.count() == 3 && menuAsked.count() == 3; }, waitMs));
    for (int i = 0; i < 3; ++i) {
        // An icon-sized square around the bounded point, and the menu at its centre.
        const QRect anchor = clicked.at(i).at(0).toRect();
        EXPECT_TRUE(anchor.contains(cases[i].bounded)) << i;
        EXPECT_LE(anchor.width(), 24) << i;
        EXPECT_LE((menuAsked.at(i).at(0).toPoint() - cases[i].bounded).manhattanLength(), 2) << i;
    }
}

// Each method called as the hosts call it: XFCE's menu library sends EventGroup and
// AboutToShowGroup, MATE's and GNOME's send Event; all read GetLayout and GetGroupProperties.
TEST_F(NotifierItemTest, AnswersEveryMethodAsTheHostsCallIt) {
    NotifierItem& item = makeItem();
    registerDBusTypes();
    QSignalSpy chosen(&item, &StatusItem::commandChosen);
    QSignalSpy clicked(&item, &StatusItem::clicked);
    QSignalSpy menuAsked(&item, &StatusItem::contextMenuRequested);
    const QString dbusmenu = QStringLiteral("com.canonical.dbusmenu");
    const QString sni = QStringLiteral("org.kde.StatusNotifierItem");
    const auto empty = QVariant::fromValue(QDBusVariant(QString()));

    // EventGroup: "Настройки…" and "О Zorvik" in one call; an unknown id comes back as an error.
    const QList<MenuEvent> events = {{1, QStringLiteral("clicked"), QDBusVariant(0), 0},
                                     {2, QStringLiteral("clicked"), QDBusVariant(0), 0},
                                     {42, QStringLiteral("clicked"), QDBusVariant(0), 0}};
    QDBusMessage reply = call(NotifierItem::menuPath, dbusmenu, QStringLiteral("EventGroup"),
                              {QVariant::fromValue(events)});
    ASSERT_EQ(reply.arguments().size(), 1);
    EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments().first()), QList<int>{42});
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.count() == 2; }, waitMs));
    EXPECT_EQ(chosen.at(0).first().value<StatusItem::Command>(), StatusItem::Command::settings);
    EXPECT_EQ(chosen.at(1).first().value<StatusItem::Command>(), StatusItem::Command::about);

    reply = call(NotifierItem::menuPath, dbusmenu, QStringLiteral("AboutToShowGroup"),
                 {QVariant::fromValue(QList<int>{0, 4, 9})});
    ASSERT_EQ(reply.arguments().size(), 2);
    EXPECT_TRUE(qdbus_cast<QList<int>>(reply.arguments().at(0)).isEmpty());  // nothing to update
    EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments().at(1)), QList<int>{9});

    reply = call(NotifierItem::menuPath, dbusmenu, QStringLiteral("AboutToShow"), {0});
    ASSERT_EQ(reply.arguments().size(), 1);
    EXPECT_FALSE(reply.arguments().first().toBool());

    call(NotifierItem::menuPath, dbusmenu, QStringLiteral("Event"),
         {4, QStringLiteral("clicked"), empty, 0u});
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.count() == 3; }, waitMs));
    EXPECT_EQ(chosen.at(2).first().value<StatusItem::Command>(), StatusItem::Command::quit);
    // Hovering an entry is an event too, and chooses nothing.
    call(NotifierItem::menuPath, dbusmenu, QStringLiteral("Event"),
         {1, QStringLiteral("hovered"), empty, 0u});

    const MenuLayoutItem root = menuLayout({QStringLiteral("label")});
    ASSERT_EQ(root.children.size(), 4);
    EXPECT_EQ(root.children[3].properties.value(QStringLiteral("label")).toString(),
              QStringLiteral("Выход"));
    EXPECT_FALSE(root.children[3].properties.contains(QStringLiteral("enabled")));

    reply = call(NotifierItem::menuPath, dbusmenu, QStringLiteral("GetGroupProperties"),
                 {QVariant::fromValue(QList<int>{1, 3, 7}), QStringList()});
    ASSERT_EQ(reply.arguments().size(), 1);
    const auto group = qdbus_cast<QList<MenuItemProperties>>(reply.arguments().first());
    ASSERT_EQ(group.size(), 2);  // 7 does not exist
    EXPECT_EQ(group[0].properties.value(QStringLiteral("label")).toString(),
              QStringLiteral("Настройки…"));
    EXPECT_EQ(group[1].properties.value(QStringLiteral("type")).toString(),
              QStringLiteral("separator"));

    reply = call(NotifierItem::menuPath, dbusmenu, QStringLiteral("GetProperty"),
                 {2, QStringLiteral("label")});
    ASSERT_EQ(reply.arguments().size(), 1);
    EXPECT_EQ(reply.arguments().first().value<QDBusVariant>().variant().toString(),
              QStringLiteral("О Zorvik"));
    // An unknown property or item: an error at once, not a call left to its time limit.
    for (const auto& [id, name] : {std::pair{2, "no-such-property"}, std::pair{42, "label"}}) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            item_->serviceName(), NotifierItem::menuPath, dbusmenu, QStringLiteral("GetProperty"));
        message.setArguments({id, QString::fromLatin1(name)});
        QDBusPendingCall pending = hostBus_->asyncCall(message, 25000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, waitMs)) << name;
        EXPECT_EQ(pending.error().type(), QDBusError::InvalidArgs) << name;
    }

    call(NotifierItem::itemPath, sni, QStringLiteral("Activate"), {800, 12});
    call(NotifierItem::itemPath, sni, QStringLiteral("SecondaryActivate"), {801, 12});
    call(NotifierItem::itemPath, sni, QStringLiteral("ContextMenu"), {802, 12});
    call(NotifierItem::itemPath, sni, QStringLiteral("Scroll"), {3, QStringLiteral("vertical")});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return clicked.count() == 2 && menuAsked.count() == 1; }, waitMs));
    EXPECT_EQ(chosen.count(), 3);  // scrolling chooses nothing
}

// What the host hears after a second title, one tick after a first.
TEST_F(NotifierItemTest, SignalsOnlyWhatAPersonCanSeeChange) {
    struct Case {
        const char* name;
        StatusTitle second;
        double after;  // seconds between the two titles
        QStringList heard;
    };
    const StatusTitle first = makeStatusTitle(40, 10, 50, 63);
    const QStringList textOnly = {"NewToolTip", "XAyatanaNewLabel"};
    const std::vector<Case> cases = {
        {"unchanged figures", makeStatusTitle(40, 10, 50, 63), 1.0, {}},
        {"a change below one pixel of the glyph and the rounding",
         makeStatusTitle(40.3, 10.2, 50.1, 62.9),
         1.0,
         {}},
        {"a change the text shows but the bars do not", makeStatusTitle(41, 10, 50, 63), 1.0,
         textOnly},
        {"a bar that crosses into orange", makeStatusTitle(75, 10, 50, 63), 1.0,
         QStringList{"NewIcon"} + textOnly},
        {"a label change sooner than a tick is held back",
         makeStatusTitle(41, 10, 50, 63),
         0.3,
         {"NewToolTip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double now = 100;
        item_ = std::make_unique<NotifierItem>(*itemBus_, false, runtime_.path(),
                                               [&now] { return now; });
        ItemSignals heard;
        listen(heard);
        item_->setTitle(first);
        // Signals come before the answer to a later call from the same sender (a read of a
        // property whose reads the item does not follow).
        itemProperty(QStringLiteral("Id"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return heard.received.size() >= 3; }, waitMs));
        heard.received.clear();

        now += c.after;
        item_->setTitle(c.second);
        itemProperty(QStringLiteral("Id"));
        QCoreApplication::processEvents();
        EXPECT_EQ(heard.received, c.heard) << heard.received.join(' ').toStdString();
        heard.received.clear();
        if (c.after < NotifierItem::labelInterval) {
            // The held-back label goes out with the next tick's title.
            now += 1.0;
            item_->setTitle(c.second);
            itemProperty(QStringLiteral("Id"));
            QCoreApplication::processEvents();
            EXPECT_EQ(heard.received, QStringList{"XAyatanaNewLabel"});
            EXPECT_EQ(item_->label(), QString::fromStdString(c.second.plain));
        }
        item_.reset();
    }
}

TEST_F(NotifierItemTest, AChangedToolTipWaitsWhileThePointerIsAwayFromThePanels) {
    double now = 100;
    bool pointerOnPanel = false;
    item_ = std::make_unique<NotifierItem>(
        *itemBus_, false, runtime_.path(), [&now] { return now; },
        [&pointerOnPanel] { return pointerOnPanel; });
    ItemSignals heard;
    listen(heard);
    // What the host hears for a title a given time after the last one.
    const auto after = [&](double seconds, double cpu) {
        heard.received.clear();
        now += seconds;
        item_->setTitle(makeStatusTitle(cpu, 10, 50, 63));
        // Signals arrive before the answer to a later call. The host reads what it was told
        // changed, one by one (as MATE's does): the icon, and the tooltip after NewToolTip.
        itemProperty(QStringLiteral("IconPixmap"));
        QCoreApplication::processEvents();
        if (heard.received.contains(QStringLiteral("NewToolTip"))) {
            itemProperty(QStringLiteral("ToolTip"));
        }
        return heard.received.join(' ').toStdString();
    };
    const std::string label = "XAyatanaNewLabel";
    const std::string both = "NewToolTip XAyatanaNewLabel";

    // 40 % and 41 % draw the same bars: only the texts change.
    EXPECT_EQ(after(0, 40), "NewIcon NewToolTip XAyatanaNewLabel");
    EXPECT_EQ(after(1, 41), label) << "the tooltip waits";
    for (int second = 2; second < NotifierItem::toolTipRest; ++second) {
        EXPECT_EQ(after(1, 41), "") << second;
    }
    // A host that reads the tooltip anyway gets the current one.
    EXPECT_EQ(item_->toolTip().title,
              QString::fromStdString(makeStatusTitle(41, 10, 50, 63).plain));
    EXPECT_EQ(after(1, 41), "NewToolTip") << "the longest wait";
    EXPECT_EQ(after(1, 40), label);

    pointerOnPanel = true;
    EXPECT_EQ(after(1, 40), "NewToolTip") << "the held tooltip, for the pointer";
    EXPECT_EQ(after(1, 41), both);
    EXPECT_EQ(after(1, 41), "");
}

TEST_F(NotifierItemTest, AToolTipAHostReadMeanwhileIsNotAnnouncedAgain) {
    // Hosts that read everything after a new icon (GetAll) have the tooltip with it; hosts
    // that read the icon alone (Get) wait for the tooltip's own announcement.
    for (const bool readsAll : {true, false}) {
        SCOPED_TRACE(readsAll ? "GetAll" : "Get");
        double now = 100;
        makeTimedItem(now, false);
        ItemSignals heard;
        listen(heard);
        const auto tick = [&](double cpu) {
            heard.received.clear();
            now += 1;
            item_->setTitle(makeStatusTitle(cpu, 10, 50, 63));
            if (readsAll) {
                itemProperties();
            } else {
                itemProperty(QStringLiteral("IconPixmap"));
            }
            QCoreApplication::processEvents();
            return heard.received.join(' ').toStdString();
        };
        ASSERT_EQ(tick(40), "NewIcon NewToolTip XAyatanaNewLabel");
        // 41 % draws the bars of 40 %; 90 % new ones (and a new tooltip, read with the icon).
        EXPECT_EQ(tick(41), "XAyatanaNewLabel");
        EXPECT_EQ(tick(90), "NewIcon XAyatanaNewLabel");
        for (int second = 3; second < NotifierItem::toolTipRest; ++second) {
            EXPECT_EQ(tick(90), "") << second;
        }
        EXPECT_EQ(tick(90), readsAll ? "" : "NewToolTip") << "the longest wait";
        item_.reset();
    }
}

TEST_F(NotifierItemTest, HostsThatReadEverythingAfterANewIconGetNoToolTipChangedWithIt) {
    // The pointer on the item: every new tooltip is due at once.
    for (const bool readsAll : {true, false}) {
        SCOPED_TRACE(readsAll ? "GetAll" : "Get");
        double now = 100;
        makeTimedItem(now, true);
        ItemSignals heard;
        listen(heard);
        // A tick, and the host's answer to what it heard: everything again (as XFCE's and
        // Plasma's panels do), or each property it was told of (as MATE's does).
        const auto tick = [&](double cpu) {
            heard.received.clear();
            now += 1;
            item_->setTitle(makeStatusTitle(cpu, 10, 50, 63));
            itemProperty(QStringLiteral("Id"));  // the signals arrive before this answer
            QCoreApplication::processEvents();
            const QStringList told = heard.received;
            if (readsAll && !told.isEmpty()) itemProperties();
            if (!readsAll && told.contains(QStringLiteral("NewIcon"))) {
                itemProperty(QStringLiteral("IconPixmap"));
            }
            if (!readsAll && told.contains(QStringLiteral("NewToolTip"))) {
                itemProperty(QStringLiteral("ToolTip"));
            }
            QCoreApplication::processEvents();
            return told.join(' ').toStdString();
        };
        // Both read everything when the item appears: the first tooltip comes with the icon.
        itemProperties();
        ASSERT_EQ(tick(40), "NewIcon XAyatanaNewLabel");
        // A host that then reads the icon alone gets the tooltip on its own.
        EXPECT_EQ(tick(40), readsAll ? "" : "NewToolTip");
        const std::string both = "NewIcon NewToolTip XAyatanaNewLabel";
        EXPECT_EQ(tick(90), readsAll ? "NewIcon XAyatanaNewLabel" : both);
        EXPECT_EQ(tick(90), "");
        EXPECT_EQ(tick(40), readsAll ? "NewIcon XAyatanaNewLabel" : both);
        EXPECT_EQ(item_->toolTip().title,
                  QString::fromStdString(makeStatusTitle(40, 10, 50, 63).plain));
        item_.reset();
    }
}

TEST_F(NotifierItemTest, TheToolTipsRestRunsFromTheHostsLastRead) {
    double now = 100;
    makeTimedItem(now, false);
    ItemSignals heard;
    listen(heard);
    const auto at = [&](double time, double cpu) {
        heard.received.clear();
        now = time;
        item_->setTitle(makeStatusTitle(cpu, 10, 50, 63));
        itemProperty(QStringLiteral("IconPixmap"));
        QCoreApplication::processEvents();
        return heard.received.filter(QStringLiteral("ToolTip")).join(' ').toStdString();
    };
    ASSERT_EQ(at(101, 40), "NewToolTip");
    itemProperty(QStringLiteral("ToolTip"));
    EXPECT_EQ(at(102, 41), "");
    now = 105;
    itemProperty(QStringLiteral("ToolTip"));  // the host looks (under the pointer, say)
    EXPECT_EQ(at(106, 40), "");
    EXPECT_EQ(at(111, 40), "") << "ten seconds after the announcement, six after the look";
    EXPECT_EQ(at(114, 40), "");
    EXPECT_EQ(at(115, 40), "NewToolTip");
}

TEST_F(NotifierItemTest, AHostThatNeverReadsTheToolTipOrTitleBackGetsNoMoreOfThem) {
    double now = 100;
    makeTimedItem(now, true);
    ItemSignals heard;
    listen(heard);
    // A host that reads only the icon: what it hears in a tick with new texts (or the panel
    // opened and closed), as one line.
    const auto tick = [&](double cpu, bool openPanel = false) {
        heard.received.clear();
        now += 1;
        item_->setTitle(makeStatusTitle(cpu, 10, 50, 63));
        if (openPanel) {
            item_->setPanelOpen(true);
            item_->setPanelOpen(false);
        }
        itemProperty(QStringLiteral("IconPixmap"));
        QCoreApplication::processEvents();
        return heard.received.filter(QRegularExpression(QStringLiteral("ToolTip|Title")))
            .join(' ')
            .toStdString();
    };
    // The first title is told, read back or not.
    ASSERT_EQ(tick(40), "NewToolTip");
    for (int i = 1; i < NotifierItem::unansweredLimit; ++i) {
        EXPECT_EQ(tick(40 + i % 2), "NewToolTip") << i;
    }
    EXPECT_EQ(tick(41), "") << "no host read the tooltip back";
    EXPECT_EQ(tick(40), "");

    // A host reads it (under the pointer, say): the next change is told again.
    itemProperty(QStringLiteral("ToolTip"));
    EXPECT_EQ(tick(41), "NewToolTip");

    // The title and tooltip, told on opening and closing the panel.
    EXPECT_EQ(tick(41, true), "NewTitle NewToolTip NewTitle NewToolTip");
    EXPECT_EQ(tick(41, true), "NewTitle");  // the tooltip's third in a row
    itemProperty(QStringLiteral("ToolTip"));
    EXPECT_EQ(tick(41, true), "NewToolTip NewToolTip") << "the title's third unread one";
    itemProperty(QStringLiteral("Title"));
    EXPECT_EQ(tick(41, true), "NewTitle NewToolTip NewTitle");

    // A new watcher may bring new hosts: they hear of changes until they show otherwise.
    stopWatcher();
    startWatcher();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher_->registered.contains(item_->serviceName()); },
                                waitMs));
    EXPECT_EQ(tick(40), "NewToolTip");
}

TEST_F(NotifierItemTest, NoToolTipWhileThePanelIsOpen) {
    double now = 100;
    makeTimedItem(now, true);
    ItemSignals heard;
    listen(heard);
    // What a host builds a tooltip from (the tooltip, else the title and the icon's
    // description, as XFCE's panel does), and the signals it heard since the last look.
    const auto hostSees = [&](std::string* told) {
        const QVariantMap properties = itemProperties();
        SniToolTip toolTip;
        properties.value(QStringLiteral("ToolTip")).value<QDBusArgument>() >> toolTip;
        QCoreApplication::processEvents();
        *told = heard.received.filter(QRegularExpression(QStringLiteral("ToolTip|Title")))
                    .join(' ')
                    .toStdString();
        heard.received.clear();
        return QStringList{toolTip.title + toolTip.description,
                           properties.value(QStringLiteral("Title")).toString(),
                           properties.value(QStringLiteral("IconAccessibleDesc")).toString()}
            .join('|')
            .toStdString();
    };
    const auto shown = [](const StatusTitle& title) {
        const QString plain = QString::fromStdString(title.plain);
        return (plain + QStringLiteral("|Zorvik|Zorvik — загрузка системы: ") +
                plain.split(QStringLiteral("   ")).join(QStringLiteral(", ")))
            .toStdString();
    };
    std::string told;
    const StatusTitle first = makeStatusTitle(40, 10, 50, 63);
    const StatusTitle second = makeStatusTitle(41, 10, 50, 63);
    item_->setTitle(first);
    EXPECT_EQ(hostSees(&told), shown(first));

    item_->setPanelOpen(true);
    EXPECT_EQ(hostSees(&told), "||") << "the host drops the tooltip it shows";
    EXPECT_EQ(told, "NewTitle NewToolTip");
    now += 1;
    item_->setTitle(second);  // the pointer is on the item, but the panel is open
    EXPECT_EQ(hostSees(&told), "||");
    EXPECT_EQ(told, "");
    item_->setPanelOpen(true);  // told twice: nothing new
    EXPECT_EQ(hostSees(&told), "||");
    EXPECT_EQ(told, "");

    item_->setPanelOpen(false);
    EXPECT_EQ(hostSees(&told), shown(second)) << "the current title";
    EXPECT_EQ(told, "NewTitle NewToolTip");
    now += 1;
    item_->setTitle(second);
    EXPECT_EQ(hostSees(&told), shown(second));
    EXPECT_EQ(told, "") << "the change was told on closing";
}

TEST_F(NotifierItemTest, RegistersAgainWhenTheWatcherRestarts) {
    NotifierItem& item = makeItem();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher_->registered.size() == 1; }, waitMs));
    stopWatcher();
    startWatcher();  // a new panel: an empty watcher
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return watcher_->registered.contains(item.serviceName()); }, waitMs));
}

TEST_F(NotifierItemTest, ChooserFollowsAPanelThatStartsAndStopsAfterUs) {
    stopWatcher();  // logged in before the panel was up
    std::vector<std::optional<StatusItem::Kind>> installed;
    std::unique_ptr<StatusItem> current;
    StatusItemChooser chooser(*itemBus_, [&](std::unique_ptr<StatusItem> item) {
        installed.push_back(item ? std::optional(item->kind()) : std::nullopt);
        current = std::move(item);
    });
    chooser.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return installed.size() == 1; }, waitMs));
    EXPECT_EQ(installed[0], StatusItem::Kind::titleStrip);  // no tray of any kind yet

    startWatcher();  // the panel starts
    ASSERT_TRUE(QTest::qWaitFor([&] { return installed.size() == 3; }, waitMs));
    EXPECT_EQ(installed[1], std::nullopt);  // the strip goes before the item comes
    EXPECT_EQ(installed[2], StatusItem::Kind::notifierItem);
    auto* item = static_cast<NotifierItem*>(current.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher_->registered.contains(item->serviceName()); },
                                waitMs));

    stopWatcher();  // the panel quits: back to the strip
    ASSERT_TRUE(QTest::qWaitFor([&] { return installed.size() == 5; }, waitMs));
    EXPECT_EQ(installed[4], StatusItem::Kind::titleStrip);
    current.reset();
}

}  // namespace
}  // namespace zorvik

#include "NotifierItemTest.moc"

namespace zorvik {
namespace {

TEST(NotifierItemPoint, HostPositionsAreTrustedOnlyInAPanelsBand) {
    // One 1280 × 800 screen with a 25 px panel at the top and a 24 px one at the bottom, and a
    // second screen to its right without panels.
    const std::vector<ScreenArea> screens = {
        {QRect(0, 0, 1280, 800), QRect(0, 25, 1280, 751)},
        {QRect(1280, 0, 1024, 768), QRect(1280, 0, 1024, 768)},
    };
    const std::pair<QPoint, bool> cases[] = {
        {{1266, 12}, true},   // a click in the top panel
        {{600, 790}, true},   // in the bottom panel
        {{0, 25}, false},     // MATE's applet-relative position: just under the panel
        {{300, 400}, false},  // the middle of the screen
        {{1500, 10}, false},  // the second screen has no panel band
        {{-20, 12}, false},   // off every screen
        {{5000, 5000}, false},
    };
    for (const auto& [point, plausible] : cases) {
        EXPECT_EQ(isPlausibleItemPoint(point, screens), plausible) << point.x() << "," << point.y();
    }
}

TEST(NotifierItemPoint, APointerOnAPanelFarFromTheHostsPointWins) {
    const std::vector<ScreenArea> screens = {
        {QRect(0, 0, 1280, 800), QRect(0, 25, 1280, 775)},
    };
    struct Case {
        const char* name;
        QPoint host;
        QPoint pointer;
        QPoint point;
    };
    const Case cases[] = {
        {"host and pointer on the item", {1010, 12}, {1019, 14}, {1010, 12}},
        {"the host's point off the panel", {0, 25}, {1019, 12}, {1019, 12}},
        {"a panel-like point far from the click", {0, 12}, {1019, 12}, {1019, 12}},
        {"the pointer away from every panel", {1010, 12}, {600, 400}, {1010, 12}},
        {"neither on a panel", {300, 300}, {600, 400}, {600, 400}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(itemPoint(c.host, c.pointer, screens), c.point) << c.name;
    }
}

TEST(NotifierItemPoint, ThePointerMayBeOnAPanelNearAScreenEdge) {
    // Two screens side by side; panels may sit along any edge, reserving room or not (the
    // available areas do not count).
    const std::vector<ScreenArea> screens = {{QRect(0, 0, 1280, 800), QRect()},
                                             {QRect(1280, 0, 1920, 1080), QRect()}};
    const std::pair<QPoint, bool> cases[] = {
        {{640, 400}, false},   // the middle of the first screen
        {{640, 96}, false},    // just below a panel's thickest band
        {{640, 95}, true},     // inside it
        {{640, 12}, true},     // a top panel
        {{640, 790}, true},    // a bottom panel
        {{5, 400}, true},      // a panel on the left
        {{1275, 400}, true},   // the edge next to the second screen
        {{2200, 500}, false},  // the middle of the second screen
        {{3190, 500}, true},   // its right edge
        {{-20, 12}, true},     // on no known screen: it may be anywhere
    };
    for (const auto& [point, near] : cases) {
        EXPECT_EQ(pointerMayBeOnPanel(point, screens), near) << point.x() << "," << point.y();
    }
}

TEST(NotifierItemPoint, TheHostsMenuEntryOpensThePanelAtTheItemsSide) {
    // GNOME Shell's top bar of 32 px over a 1280×800 screen, a second screen without panels.
    const ScreenArea withBar{QRect(0, 0, 1280, 800), QRect(0, 32, 1280, 768)};
    const ScreenArea plain{QRect(1280, 0, 1920, 1080), QRect(1280, 0, 1920, 1080)};
    struct Case {
        const char* name;
        std::optional<QPoint> pointerAtMenu;
        std::vector<ScreenArea> screens;
        QRect anchor;
    };
    const Case cases[] = {
        {"the pointer on the top bar when the menu opened",
         QPoint(1015, 16),
         {withBar, plain},
         QRect(1003, 4, 24, 24)},
        {"not known (through Xwayland): the bar's right end",
         std::nullopt,
         {withBar, plain},
         QRect(1248, 0, 32, 32)},
        {"a pointer inside the work area (stale)",
         QPoint(440, 416),
         {withBar, plain},
         QRect(1248, 0, 32, 32)},
        {"a pointer off every screen", QPoint(-50, 10), {withBar}, QRect(1248, 0, 32, 32)},
        {"no band reserved: the screen's top right corner",
         std::nullopt,
         {plain},
         QRect(3176, 0, 24, 24)},
        {"no work area known",
         std::nullopt,
         {{QRect(0, 0, 1280, 800), QRect()}},
         QRect(1256, 0, 24, 24)},
        {"a band too thick for a panel",
         std::nullopt,
         {{QRect(0, 0, 1280, 800), QRect(0, 400, 1280, 400)}},
         QRect(1256, 0, 24, 24)},
        {"no screens", QPoint(10, 10), {}, QRect()},
    };
    for (const auto& c : cases) {
        const QRect anchor = hostMenuAnchor(c.pointerAtMenu, c.screens);
        EXPECT_EQ(anchor, c.anchor) << c.name;
        if (c.screens.empty()) continue;
        // The panel attached there lies under the top bar, at the item's side, whole.
        const QRect panel = attachedGeometry(anchor, QSize(400, 600), 300, c.screens);
        const QRect area = c.screens.front().available.isEmpty() ? c.screens.front().geometry
                                                                 : c.screens.front().available;
        EXPECT_GE(panel.top(), area.top()) << c.name;
        EXPECT_LT(panel.top(), area.top() + 40) << c.name;
        EXPECT_EQ(panel.height(), std::min(600, area.height())) << c.name;
    }
}

TEST(NotifierItemPoint, ThePlaceSpansThePanelUnderThePoint) {
    const QPoint point(1015, 12);
    struct Case {
        const char* name;
        std::optional<QRect> window;
        QRect place;
    };
    const Case cases[] = {
        {"a top panel", QRect(0, 0, 1280, 25), QRect(1003, 0, 25, 25)},
        {"a vertical panel", QRect(1000, 0, 40, 800), QRect(1000, -8, 40, 40)},
        {"a window, not a panel", QRect(800, 0, 400, 580), QRect(1003, 0, 24, 24)},
        {"a panel elsewhere", QRect(0, 776, 1280, 24), QRect(1003, 0, 24, 24)},
        {"nothing under the point", std::nullopt, QRect(1003, 0, 24, 24)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(itemPlace(point, c.window), c.place) << c.name;
    }
}

}  // namespace
}  // namespace zorvik
