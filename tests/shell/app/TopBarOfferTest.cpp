// The offer to show the title in GNOME Shell's top bar, against a stand-in shell and a stand-in
// notification server on a private session bus, called as the real ones are called.
#include "shell/app/TopBarOffer.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

#include "support/PrivateBus.h"
#include "views/PanelPresenceSwitch.h"

namespace zorvik {
namespace {

constexpr int waitMs = testing::PrivateBus::waitMs;
using Answer = RememberedAnswers::Answer;

// org.gnome.Shell's extensions interface, as far as the offer uses it.
class FakeShell final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Shell.Extensions")
    Q_PROPERTY(bool UserExtensionsEnabled READ userExtensionsEnabled)
  public:
    // -1: the shell does not know the extension (an empty reply).
    std::atomic<int> state{6};
    // Atomic, like its neighbours, because the bus reads and changes these on the fixture's thread
    // while the test does so on its own.
    std::atomic<bool> userExtensions{true};
    // When false, EnableExtension refuses and leaves the state as it was.
    std::atomic<bool> enableAnswer{true};
    std::atomic<int> enabled{0}, disabled{0};
    bool userExtensionsEnabled() const { return userExtensions; }

  public slots:
    QVariantMap GetExtensionInfo(const QString& uuid) {
        // Another uuid gets the same empty reply as an extension the shell does not know.
        if (uuid != QLatin1String(GnomeShellExtension::uuid) || state < 0) return {};
        // The state travels as a D-Bus double, as numbers from the shell's JavaScript do, so the
        // reading side must not count on an integer.
        return {{QStringLiteral("uuid"), uuid}, {QStringLiteral("state"), double(state)}};
    }
    bool EnableExtension(const QString& uuid) {
        if (uuid != QLatin1String(GnomeShellExtension::uuid)) return false;
        // Counts calls, not successes: a refused attempt raises it too.
        ++enabled;
        if (enableAnswer) state = 1;
        return enableAnswer;
    }
    bool DisableExtension(const QString& uuid) {
        if (uuid != QLatin1String(GnomeShellExtension::uuid)) return false;
        ++disabled;
        // State 2 is turned off by the person, 1 is on, and the initial 6 is loaded but not turned
        // on.
        state = 2;
        return true;
    }
};

// org.freedesktop.Notifications: keeps what it was asked to show.
class FakeNotifications final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    std::atomic<bool> refuse = false;  // answers as a bus with no server on it would
    struct Shown {
        uint id;
        QString summary, body;
        QStringList actions;
        int expireTimeout;
    };
    // Returns a copy taken under the lock, since Notify may append from the other thread at any
    // moment.
    QList<Shown> shown() {
        QMutexLocker lock(&mutex_);
        return shown_;
    }

  public slots:
    uint Notify(const QString&, uint replaces, const QString&, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap&,
                int expireTimeout) {
        if (refuse) {
            // The caller gets this error in place of the return value. Nothing is recorded, so a
            // refused question does not show up in shown().
            sendErrorReply(QDBusError::ServiceUnknown, QStringLiteral("not started yet"));
            return 0;
        }
        QMutexLocker lock(&mutex_);
        // Zero asks for a new notification, anything else keeps its id. With two entries stored, a
        // new one gets id 3.
        const uint id = replaces ? replaces : uint(shown_.size() + 1);
        // A replacement is appended as well, so the list is the history of calls and not what is
        // on screen.
        shown_.append({id, summary, body, actions, expireTimeout});
        return id;
    }

  signals:
    void ActionInvoked(uint id, const QString& key);
    // Reason 1 means that the notification expired, 2 that the person dismissed it.
    void NotificationClosed(uint id, uint reason);

  private:
    QMutex mutex_;
    QList<Shown> shown_;
};

class TopBarOfferTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(bus_.start()) << "dbus-daemon (package dbus) did not start";
        ASSERT_TRUE(dataDir_.isValid() && stateDir_.isValid());
        savedData_ = qgetenv("XDG_DATA_HOME");
        // Set before the extension is looked for, so that install() decides what is found and the
        // extensions of whoever runs the tests play no part.
        qputenv("XDG_DATA_HOME", dataDir_.path().toUtf8());
        appBus_ = std::make_unique<QDBusConnection>(bus_.connect(QStringLiteral("app")));
        // The stand-ins answer from a thread of their own, as other processes would: the
        // extension's calls wait for their answers.
        desktopBus_ = std::make_unique<QDBusConnection>(bus_.connect(QStringLiteral("desktop")));
        ASSERT_TRUE(desktopBus_->registerService(QStringLiteral("org.gnome.Shell")));
        ASSERT_TRUE(desktopBus_->registerService(QStringLiteral("org.freedesktop.Notifications")));
        ASSERT_TRUE(desktopBus_->registerObject(
            QStringLiteral("/org/gnome/Shell"), &shell_,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(desktopBus_->registerObject(
            QStringLiteral("/org/freedesktop/Notifications"), &notifications_,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        // Registered first: the bus gives each object a helper of its own, made in this
        // thread, which moves with it.
        thread_.start();
        // From here on their slots run in thread_. An object can only be pushed away from the
        // thread it lives in, so this is done here and not in thread_.
        shell_.moveToThread(&thread_);
        notifications_.moveToThread(&thread_);
        // gsettings, on two keys of org.gnome.shell.
        extension_ = std::make_unique<GnomeShellExtension>(
            *appBus_,
            [this](const QString& program, const QStringList& arguments) -> std::optional<QString> {
                // Answers as the gsettings program would: its output on success, nullopt for
                // another program, schema, key or command.
                if (program != QLatin1String("gsettings") || arguments.size() < 3 ||
                    arguments[1] != QLatin1String("org.gnome.shell"))
                    return std::nullopt;
                // Points at the fixture's own string, so a "set" changes what the next "get"
                // returns and what the tests compare.
                QString* key = arguments[2] == QLatin1String("enabled-extensions")    ? &enabled_
                               : arguments[2] == QLatin1String("disabled-extensions") ? &disabled_
                                                                                      : nullptr;
                if (!key) return std::nullopt;
                // The line break belongs to a command's output, and the parser has to accept it.
                if (arguments[0] == QLatin1String("get")) return *key + QLatin1Char('\n');
                if (arguments[0] == QLatin1String("set") && arguments.size() == 4) {
                    *key = arguments[3];
                    // An empty text, not nullopt: the command worked and had nothing to print.
                    return QString();
                }
                return std::nullopt;
            });
        // The folder "zorvik" does not exist yet in the temporary directory.
        answers_ = std::make_unique<RememberedAnswers>(
            std::filesystem::path(stateDir_.filePath("zorvik/answers").toStdString()));
    }

    void TearDown() override {
        // Both objects leave the bus first, so no new call reaches them while their thread is
        // stopping.
        desktopBus_->unregisterObject(QStringLiteral("/org/gnome/Shell"));
        desktopBus_->unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        thread_.quit();
        // The fixture destroys both objects from the test's thread, which is only allowed once
        // theirs has finished.
        thread_.wait();
        // A variable that was not set before comes back empty, which the XDG rules treat the same
        // way.
        qputenv("XDG_DATA_HOME", savedData_);
    }

    // Puts the extension on disk without telling the shell. With state -1 this gives the case of
    // an extension installed after login.
    void install() {
        const QString folder = dataDir_.filePath(QStringLiteral("gnome-shell/extensions/") +
                                                 QLatin1String(GnomeShellExtension::uuid));
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile metadata(folder + QStringLiteral("/metadata.json"));
        ASSERT_TRUE(metadata.open(QIODevice::WriteOnly));
        metadata.write("{}");
    }

    // A new offer, as at a start of Zorvik, asked at once; `other`: another desktop's too.
    std::unique_ptr<TopBarOffer> offer(PanelWidgetOffer* other = nullptr) {
        // Made anew with each offer, so that emitFromServer waits for the id of this question and
        // not of an earlier one.
        notification_ = std::make_unique<DesktopNotification>(*appBus_);
        auto made = std::make_unique<TopBarOffer>(
            *extension_, *answers_, *notification_, [] { return false; },
            [this] { ++settingsOpened_; });
        // Added before asking, or the other desktop would have no part in this first attempt.
        if (other) made->addDesktop(*other);
        made->offerIfWanted();
        return made;
    }

    bool shownCount(int count) {
        // Waiting also runs this thread's event loop, which the offer needs to receive its
        // replies. The count covers the whole test, not just the latest offer.
        return QTest::qWaitFor([&] { return notifications_.shown().size() == count; }, waitMs);
    }
    // Waits until the notification's id is known on Zorvik's side, then the server signals.
    void emitFromServer(const char* name, const QVariantList& arguments) {
        // The server records a question before its reply with the id gets back here, so shownCount
        // alone does not show that the id has arrived.
        ASSERT_TRUE(QTest::qWaitFor([&] { return notification_->id() != 0; }, waitMs));
        // Sent as a plain message from the connection that owns the notification name, so nothing
        // has to be called on the object living in the other thread.
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QString::fromLatin1(name));
        signal.setArguments(arguments);
        ASSERT_TRUE(desktopBus_->send(signal));
    }

    testing::PrivateBus bus_;
    QTemporaryDir dataDir_, stateDir_;
    QByteArray savedData_;
    std::unique_ptr<QDBusConnection> appBus_, desktopBus_;
    // Declared before the two objects that live in it, so it is destroyed after them.
    QThread thread_;
    FakeShell shell_;
    FakeNotifications notifications_;
    int settingsOpened_ = 0;
    // "@as []" is how gsettings prints an empty list of strings, with its type in front.
    QString enabled_ = QStringLiteral("@as []");
    // Starts out turned off by name, so the tests can see the id leave this list when the
    // extension is turned on.
    QString disabled_ = QStringLiteral("['zorvik@example.zorvik']");
    std::unique_ptr<GnomeShellExtension> extension_;
    std::unique_ptr<RememberedAnswers> answers_;
    std::unique_ptr<DesktopNotification> notification_;
};

// The decision alone, without a bus. A known extension is offered now in states 2 and 6; an
// installed one the shell does not know yet is offered for the next login unless already listed.
// An earlier answer ends both.
TEST(TopBarOfferKind, OffersOnlyAnInstalledExtensionThatIsOffAndWasNeverAnswered) {
    // Starts from a running shell and an installed extension, so each case names only what
    // differs.
    const auto status = [](bool known, int state, bool listed = false) {
        ShellExtensionStatus s;
        s.shell = true;
        s.installed = true;
        s.known = known;
        s.state = state;
        s.listed = listed;
        return s;
    };
    // State 6 without an answer would be offered, so the missing shell alone decides this case.
    ShellExtensionStatus noShell = status(true, 6);
    noShell.shell = false;
    ShellExtensionStatus missing = status(false, 0);
    missing.installed = false;
    const struct {
        ShellExtensionStatus status;
        Answer answer;
        TopBarOfferKind kind;
    } cases[] = {
        {status(true, 6), Answer::none, TopBarOfferKind::now},   // initialized, off
        {status(true, 2), Answer::none, TopBarOfferKind::now},   // turned off
        {status(true, 1), Answer::none, TopBarOfferKind::none},  // on
        {status(true, 8), Answer::none, TopBarOfferKind::none},  // turning on
        {status(true, 3), Answer::none, TopBarOfferKind::none},  // broken
        {status(true, 4), Answer::none, TopBarOfferKind::none},  // too old for this shell
        {status(true, 6), Answer::declined, TopBarOfferKind::none},
        {status(true, 6), Answer::accepted, TopBarOfferKind::none},
        {status(false, 0), Answer::none, TopBarOfferKind::atNextLogin},  // installed since
        {status(false, 0, true), Answer::none, TopBarOfferKind::none},   // on at next login
        {noShell, Answer::none, TopBarOfferKind::none},
        {missing, Answer::none, TopBarOfferKind::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(topBarOffer(c.status, c.answer), c.kind)
            << "known " << c.status.known << " state " << c.status.state << " listed "
            << c.status.listed << " answer " << int(c.answer);
    }
}

// Follows one consent all the way: question, button, EnableExtension, remembered answer. Then it
// checks that neither the closing signal nor a later start asks or changes anything.
TEST_F(TopBarOfferTest, ConsentTurnsTheKnownExtensionOnAndIsNotAskedAgain) {
    auto first = offer();
    ASSERT_TRUE(shownCount(1));
    const auto asked = notifications_.shown().front();
    EXPECT_EQ(asked.summary, QStringLiteral("Показывать загрузку в верхней панели?"));
    // Keys and labels alternate, as the notification interface wants them: "enable" is the key
    // that comes back in ActionInvoked, «Включить» the text on the button.
    EXPECT_EQ(asked.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Настройки"),
                                          QStringLiteral("enable"), QStringLiteral("Включить"),
                                          QStringLiteral("later"), QStringLiteral("Не сейчас")}));
    EXPECT_FALSE(asked.body.contains(QStringLiteral("после следующего входа")));
    EXPECT_EQ(asked.expireTimeout, 0);  // the question waits for its answer
    emitFromServer("ActionInvoked", {asked.id, QStringLiteral("enable")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell_.enabled == 1; }, waitMs));
    EXPECT_EQ(answers_->answer(TopBarOffer::desktop), Answer::accepted);
    // The shell closes the notification after the action: not taken as a refusal.
    emitFromServer("NotificationClosed", {asked.id, 2u});
    // That something does not happen can't be waited for, so the signal just gets time to arrive.
    QTest::qWait(200);
    EXPECT_EQ(answers_->answer(TopBarOffer::desktop), Answer::accepted);
    EXPECT_EQ(notifications_.shown().size(), 1);  // turned on at once: nothing more to say

    shell_.state = 2;  // off again, later, by the person
    // State 2 without an answer would be offered again; the remembered consent is what keeps this
    // start silent.
    auto second = offer();
    QTest::qWait(300);
    EXPECT_EQ(notifications_.shown().size(), 1);
}

// Another desktop's widget: asked when GNOME has nothing to offer, with that desktop's
// question; its answers are kept under its own name.
class OtherDesktop final : public PanelWidgetOffer {
  public:
    // The key under which the answers file keeps this desktop's answer.
    const char* desktop() const override { return "cinnamon"; }
    std::optional<Question> question(Answer answer) override {
        // An answered question and a desktop still starting both give no question; notReadyYet
        // tells them apart.
        if (answer != Answer::none || starting) return std::nullopt;
        return Question{QStringLiteral("Показывать загрузку на панели?"), QStringLiteral("…")};
    }
    QString accept() override {
        ++accepted;
        // The returned text becomes the summary of a second notification.
        return QStringLiteral("done");
    }
    bool notReadyYet() const override { return starting; }
    int accepted = 0;
    bool starting = false;  // its shell does not answer yet
};

// At login the desktop may still be starting when the offer's moment comes: its panel not
// answering, or no notification server yet. Nothing is asked then, and the offer comes back.
TEST_F(TopBarOfferTest, ADesktopStillStartingIsAskedOnceItIsReady) {
    OtherDesktop other;
    // With the shell knowing no extension and none on disk, GNOME has nothing to offer and the
    // other desktop gets its turn.
    shell_.state = -1;
    other.starting = true;
    auto first = offer(&other);
    QTest::qWait(200);
    EXPECT_TRUE(notifications_.shown().isEmpty());
    EXPECT_TRUE(first->willAskAgain());
    other.starting = false;
    // The same offer object is asked again; no new start is needed.
    first->offerIfWanted();
    ASSERT_TRUE(shownCount(1));
    EXPECT_FALSE(first->willAskAgain());

    // No notification server on the bus yet: the question is lost, and asked again.
    ASSERT_TRUE(answers_->remember("cinnamon", Answer::none));
    notifications_.refuse = true;
    auto second = offer(&other);
    // The refusal comes back as an asynchronous reply, so the offer learns only after a while that
    // its question was lost.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->willAskAgain(); }, waitMs));
    EXPECT_EQ(notifications_.shown().size(), 1);
    notifications_.refuse = false;
    second->offerIfWanted();
    // Two and not three, because the refused attempt was never recorded.
    ASSERT_TRUE(shownCount(2));
    EXPECT_EQ(notifications_.shown().back().summary,
              QStringLiteral("Показывать загрузку на панели?"));
}

TEST_F(TopBarOfferTest, WithoutGnomeAnotherDesktopIsAskedAndAnsweredUnderItsOwnName) {
    OtherDesktop other;
    // GNOME's shell answers but knows no extension, none is installed: nothing of GNOME's.
    shell_.state = -1;
    auto first = offer(&other);
    ASSERT_TRUE(shownCount(1));
    const auto asked = notifications_.shown().front();
    EXPECT_EQ(asked.summary, QStringLiteral("Показывать загрузку на панели?"));
    // Index 3 is the label that follows the key "enable" at index 2.
    EXPECT_EQ(asked.actions[3], QStringLiteral("Включить"));
    emitFromServer("ActionInvoked", {asked.id, QStringLiteral("enable")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.accepted == 1; }, waitMs));
    EXPECT_EQ(answers_->answer("cinnamon"), Answer::accepted);
    EXPECT_EQ(answers_->answer(TopBarOffer::desktop), Answer::none);
    // Consent for the other desktop must not reach GNOME's extension.
    EXPECT_EQ(shell_.enabled, 0);
    // What accepting said is shown.
    ASSERT_TRUE(shownCount(2));
    EXPECT_EQ(notifications_.shown().back().summary, QStringLiteral("done"));

    // «Не сейчас» on a fresh answers file: remembered for that desktop alone.
    ASSERT_TRUE(answers_->remember("cinnamon", Answer::none));
    auto second = offer(&other);
    // The third entry: the first question, the "done" message, and now the new question.
    ASSERT_TRUE(shownCount(3));
    emitFromServer("ActionInvoked", {notifications_.shown().back().id, QStringLiteral("later")});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return answers_->answer("cinnamon") == Answer::declined; }, waitMs));
    EXPECT_EQ(answers_->answer(TopBarOffer::desktop), Answer::none);
    EXPECT_EQ(other.accepted, 1);
    auto third = offer(&other);
    QTest::qWait(300);
    // Still three: the refusal under this desktop's name keeps the next start silent.
    EXPECT_EQ(notifications_.shown().size(), 3);
}

// The button and the dismissal must both end as a refusal, so one body runs for each.
TEST_F(TopBarOfferTest, NotNowAndDismissingAreRememberedAndNothingIsTurnedOn) {
    for (const bool dismiss : {false, true}) {
        SCOPED_TRACE(dismiss ? "dismissed" : "not now");
        // Both passes share one answers file, and the refusal of the first would silence the
        // second.
        ASSERT_TRUE(answers_->remember(TopBarOffer::desktop, Answer::none));
        // Notifications pile up over the passes: the second starts from 1 and expects 2.
        const int before = notifications_.shown().size();
        auto asking = offer();
        ASSERT_TRUE(shownCount(before + 1));
        const uint id = notifications_.shown().back().id;
        if (dismiss) {
            emitFromServer("NotificationClosed", {id, 2u});
        } else {
            emitFromServer("ActionInvoked", {id, QStringLiteral("later")});
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return answers_->answer(TopBarOffer::desktop) == Answer::declined; }, waitMs));
        EXPECT_EQ(shell_.enabled, 0);
        auto again = offer();
        QTest::qWait(300);
        EXPECT_EQ(notifications_.shown().size(), before + 1);
    }
}

TEST_F(TopBarOfferTest, AClickOnTheNotificationOpensTheSettingsWithoutAnswering) {
    auto asking = offer();
    ASSERT_TRUE(shownCount(1));
    const uint id = notifications_.shown().front().id;
    emitFromServer("ActionInvoked", {id, QStringLiteral("default")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return settingsOpened_ == 1; }, waitMs));
    // Dismissal without an action counts as a refusal. After a click on the notification itself
    // the same signal must leave the question open.
    emitFromServer("NotificationClosed", {id, 2u});
    QTest::qWait(200);
    EXPECT_EQ(answers_->answer(TopBarOffer::desktop), Answer::none);
    EXPECT_EQ(shell_.enabled, 0);
}

TEST_F(TopBarOfferTest, AnExpiredOfferIsAskedAgainNextTime) {
    auto asking = offer();
    ASSERT_TRUE(shownCount(1));
    // Reason 1: nobody reacted in time, which is neither consent nor refusal.
    emitFromServer("NotificationClosed", {notifications_.shown().front().id, 1u});
    QTest::qWait(200);
    EXPECT_EQ(answers_->answer(TopBarOffer::desktop), Answer::none);
    auto again = offer();
    EXPECT_TRUE(shownCount(2));
}

// The shell learns of new extensions only at its next start, so consent here can only edit the two
// gsettings lists and say that the effect comes later.
TEST_F(TopBarOfferTest, AnExtensionInstalledDuringTheSessionIsListedForTheNextLogin) {
    shell_.state = -1;
    install();
    auto asking = offer();
    ASSERT_TRUE(shownCount(1));
    EXPECT_TRUE(notifications_.shown().front().body.contains(
        QStringLiteral("после следующего входа в систему")));
    emitFromServer("ActionInvoked", {notifications_.shown().front().id, QStringLiteral("enable")});
    ASSERT_TRUE(shownCount(2));
    // Consent gets a second notification here, unlike turning on at once, because nothing changes
    // on screen yet.
    EXPECT_EQ(notifications_.shown().back().summary,
              QStringLiteral("Загрузка появится в верхней панели после следующего входа в "
                             "систему."));
    EXPECT_EQ(notifications_.shown().back().expireTimeout, -1);  // a message goes by
    // In the list the shell reads at its next start, and out of the one that would win over it.
    EXPECT_EQ(enabled_, QStringLiteral("['zorvik@example.zorvik']"));
    EXPECT_EQ(disabled_, QStringLiteral("[]"));
    // EnableExtension is not even tried on an extension the shell does not know.
    EXPECT_EQ(shell_.enabled, 0);
}

TEST_F(TopBarOfferTest, NothingIsOfferedWhenTheExtensionIsMissingOrAlreadyListed) {
    // The disk is still empty at this point, so the first half covers the missing extension.
    shell_.state = -1;
    auto missing = offer();
    QTest::qWait(300);
    EXPECT_TRUE(notifications_.shown().isEmpty());
    install();
    enabled_ = QStringLiteral("['other@example.org', 'zorvik@example.zorvik']");
    // The list of disabled ids wins over the enabled one, and the fixture starts with the id in
    // it. It has to be emptied for the extension to count as listed.
    disabled_ = QStringLiteral("@as []");
    auto listed = offer();
    QTest::qWait(300);
    EXPECT_TRUE(notifications_.shown().isEmpty());
}

TEST_F(TopBarOfferTest, SwitchedOffUserExtensionsAreSaidInsteadOfFailingSilently) {
    // The state stays 6, so the question still comes; the global switch matters only once the
    // person agrees.
    shell_.userExtensions = false;
    auto asking = offer();
    ASSERT_TRUE(shownCount(1));
    emitFromServer("ActionInvoked", {notifications_.shown().front().id, QStringLiteral("enable")});
    ASSERT_TRUE(shownCount(2));
    EXPECT_TRUE(notifications_.shown().back().summary.startsWith(
        QStringLiteral("Расширения GNOME выключены.")));
    // Consent stops before EnableExtension and explains itself in the second notification.
    EXPECT_EQ(shell_.enabled, 0);
}

TEST_F(TopBarOfferTest, TheSettingsSwitchShowsAndChangesTheExtensionsState) {
    GnomeTopBar topBar(*extension_);
    EXPECT_TRUE(topBar.available());
    // Set before the switch is built, so that it starts out checked.
    shell_.state = 1;
    PanelPresenceSwitch on(topBar);
    EXPECT_TRUE(on.checkbox()->isChecked());
    // Changing the box calls DisableExtension straight away, and the next lines read its effect
    // without waiting.
    on.checkbox()->setChecked(false);  // as a click or a screen reader's toggle would
    EXPECT_EQ(shell_.disabled, 1);
    EXPECT_FALSE(on.checkbox()->isChecked());
    EXPECT_TRUE(on.errorLine()->isHidden());

    // A refusal: the box returns to the shell's state, the reason shows in the error line.
    shell_.enableAnswer = false;
    on.checkbox()->setChecked(true);
    // The call was made and refused. The state is still 2 from the switching off above, so the box
    // goes back to unchecked.
    EXPECT_EQ(shell_.enabled, 1);
    EXPECT_FALSE(on.checkbox()->isChecked());
    EXPECT_FALSE(on.errorLine()->isHidden());
    EXPECT_EQ(on.errorLine()->text(),
              QStringLiteral("Не удалось включить расширение Zorvik в GNOME."));

    // Installed during the session: on after the next login, said in the note.
    shell_.state = -1;
    install();
    // A new switch, which reads the changed situation from the start.
    PanelPresenceSwitch later(topBar);
    EXPECT_FALSE(later.checkbox()->isChecked());
    later.checkbox()->setChecked(true);
    // Checked although the extension is not running: here the box stands for being listed for the
    // next login.
    EXPECT_TRUE(later.checkbox()->isChecked());
    EXPECT_TRUE(later.errorLine()->isHidden());
    EXPECT_FALSE(later.noteLine()->isHidden());
    EXPECT_TRUE(later.noteLine()->text().contains(QStringLiteral("после следующего входа")));
    EXPECT_EQ(enabled_, QStringLiteral("['zorvik@example.zorvik']"));
    later.checkbox()->setChecked(false);  // off again before that login: out of the list
    EXPECT_FALSE(later.checkbox()->isChecked());
    EXPECT_EQ(enabled_, QStringLiteral("[]"));
    // Turning off also names the id in the disabled list, just where the fixture had it at the
    // start.
    EXPECT_EQ(disabled_, QStringLiteral("['zorvik@example.zorvik']"));
}

TEST(GnomeSettingsList, ReadsOnlyListsOfPlainExtensionIds) {
    using List = std::optional<QStringList>;
    // nullopt means that the text was not understood, which is kept apart from an empty list. A
    // trailing comma, a doubled quote, a space inside an id, text after the bracket and missing
    // brackets are all turned down; a final line break is accepted.
    const struct {
        const char* text;
        List list;
    } cases[] = {
        {"@as []\n", QStringList()},
        {"[]", QStringList()},
        {"['a@b.org']", QStringList{"a@b.org"}},
        {"['a@b.org', 'zorvik@example.zorvik']\n", QStringList{"a@b.org", "zorvik@example.zorvik"}},
        {"['a@b.org', ]", std::nullopt},
        {"['it''s']", std::nullopt},
        {"['a b']", std::nullopt},
        {"['a'] x", std::nullopt},
        {"'a'", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GnomeShellExtension::parseStringList(QString::fromUtf8(c.text)), c.list)
            << c.text;
    }
    const QStringList ids{"a@b.org", "zorvik@example.zorvik"};
    // What is written must read back unchanged, since the lists go out to gsettings and come in
    // again as text.
    EXPECT_EQ(GnomeShellExtension::parseStringList(GnomeShellExtension::stringListText(ids)), ids);
    // Written without the "@as" type in front; the parser takes both forms as empty.
    EXPECT_EQ(GnomeShellExtension::stringListText({}), QStringLiteral("[]"));
}

TEST_F(TopBarOfferTest, NoSwitchWithoutTheShell) {
    // Only the name goes; the object and both connections stay. Availability thus depends on
    // someone owning the shell's name.
    desktopBus_->unregisterService(QStringLiteral("org.gnome.Shell"));
    GnomeTopBar topBar(*extension_);
    EXPECT_FALSE(topBar.available());
}

}  // namespace
}  // namespace zorvik

#include "TopBarOfferTest.moc"
