// The desktop's appearance as the portal tells it, on a private bus with a portal of the
// test's own: the portal's contrast where it has the key, GNOME's switch where it has not,
// both followed live.
#include "shell/desktop/AppearancePortal.h"

#include <gtest/gtest.h>

#include <QDBusContext>
#include <QDBusVariant>
#include <QTest>
#include <map>
#include <vector>

#include "support/PrivateBus.h"

namespace zorvik {

// The portal's Settings interface: Read answers from `values`, an unknown key is an error,
// as the portal answers it.
class FakeSettingsPortal final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
  public:
    // A test fills this map directly before a follower exists, which sends no signal. Later
    // changes go through change().
    std::map<std::pair<QString, QString>, QVariant> values;

    // Stores first and signals second, so a Read made in answer to the signal already finds the
    // new value.
    void change(const QString& group, const QString& key, const QVariant& value) {
        values[{group, key}] = value;
        emit SettingChanged(group, key, QDBusVariant(value));
    }

  public slots:
    QDBusVariant Read(const QString& group, const QString& key) {
        const auto found = values.find({group, key});
        if (found == values.end()) {
            // The error reply takes the place of the return value, so the empty variant returned
            // below is not sent. A missing key thus stays distinct from a key with an empty value.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        // Read wraps the value in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(found->second)));
    }

  signals:
    // Carries the value in one variant, where the answer of Read has two, so a follower meets both
    // shapes.
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

namespace {

const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString gnome = QStringLiteral("org.gnome.desktop.a11y.interface");

class AppearancePortalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so a machine without the daemon
        // reports a skip and not a failure.
        if (!bus_.start()) GTEST_SKIP() << "no dbus-daemon";
        portalBus_ = bus_.connect(QStringLiteral("portal"));
        // The object goes on the bus before the service name is taken, so whoever sees the name
        // can already call Read.
        ASSERT_TRUE(portalBus_.registerObject(
            QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(portalBus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    // The callbacks write into this fixture through `this`, so the follower must go first. The
    // tests hold it in a local variable, which ends before the fixture does.
    std::unique_ptr<AppearancePortal> follow() {
        return std::make_unique<AppearancePortal>(
            bus_.connect(QStringLiteral("app")), [this](auto look) { looks.push_back(look); },
            [this](tk::Contrast contrast) { contrasts.push_back(contrast); });
    }
    // Runs the event loop while it waits, up to five seconds. More values than asked for also
    // satisfy it, so the tests compare the whole vector afterwards.
    bool awaitContrasts(std::size_t count) {
        return QTest::qWaitFor([&] { return contrasts.size() >= count; }, 5000);
    }

    testing::PrivateBus bus_;
    // Not connected to anything until SetUp replaces it with a connection to the private bus.
    QDBusConnection portalBus_{QString()};
    FakeSettingsPortal portal;
    std::vector<std::optional<tk::Look>> looks;
    std::vector<tk::Contrast> contrasts;
};

TEST_F(AppearancePortalTest, ThePortalsContrastWinsAndIsFollowed) {
    portal.values[{appearance, QStringLiteral("color-scheme")}] = 1u;
    portal.values[{appearance, QStringLiteral("contrast")}] = 1u;
    portal.values[{gnome, QStringLiteral("high-contrast")}] = false;
    auto follower = follow();
    ASSERT_TRUE(awaitContrasts(1));
    EXPECT_EQ(contrasts.back(), tk::Contrast::high);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !looks.empty(); }, 5000));
    EXPECT_EQ(looks.back(), tk::Look::dark);

    // GNOME's switch is not what this portal's desktop goes by.
    portal.change(gnome, QStringLiteral("high-contrast"), true);
    // The bus keeps one sender's messages in order, so once this change has arrived the GNOME one
    // before it has been handled too. Exactly two recorded values then show that it was ignored.
    portal.change(appearance, QStringLiteral("contrast"), 0u);
    ASSERT_TRUE(awaitContrasts(2));
    EXPECT_EQ(contrasts, (std::vector{tk::Contrast::high, tk::Contrast::standard}));
}

TEST_F(AppearancePortalTest, WithoutThePortalsKeyGnomesSwitchIsFollowed) {
    portal.values[{gnome, QStringLiteral("high-contrast")}] = true;
    auto follower = follow();
    ASSERT_TRUE(awaitContrasts(1));
    EXPECT_EQ(contrasts.back(), tk::Contrast::high);

    portal.change(gnome, QStringLiteral("high-contrast"), false);
    ASSERT_TRUE(awaitContrasts(2));
    EXPECT_EQ(contrasts.back(), tk::Contrast::standard);
    // A value of the wrong type changes nothing.
    portal.change(gnome, QStringLiteral("high-contrast"), QStringLiteral("yes"));
    // A valid change after the ignored one gives the wait something to end on. Had the text "yes"
    // counted, the list would differ from high, standard, high.
    portal.change(gnome, QStringLiteral("high-contrast"), true);
    ASSERT_TRUE(awaitContrasts(3));
    EXPECT_EQ(contrasts,
              (std::vector{tk::Contrast::high, tk::Contrast::standard, tk::Contrast::high}));
}

TEST(AppearancePortalValues, ContrastValuesAndSwitches) {
    EXPECT_EQ(contrastForPortal(1u), tk::Contrast::high);
    EXPECT_EQ(contrastForPortal(0u), tk::Contrast::standard);
    // Just 1 means high: an unknown number such as 2 and an absent value both fall back to
    // standard.
    EXPECT_EQ(contrastForPortal(2u), tk::Contrast::standard);
    EXPECT_EQ(contrastForPortal(std::nullopt), tk::Contrast::standard);
    const auto wrap = [](QVariant v) { return QVariant::fromValue(QDBusVariant(v)); };
    // Two wrappers, as Read sends them, come off as readily as none.
    EXPECT_EQ(switchValue(wrap(wrap(QVariant(true)))), true);
    EXPECT_EQ(switchValue(QVariant(false)), false);
    // An unsigned 1 is not converted to true. Having no value differs from false, which would
    // switch the contrast off.
    EXPECT_EQ(switchValue(QVariant(1u)), std::nullopt);
}

}  // namespace
}  // namespace zorvik

#include "AppearancePortalTest.moc"
