// `zorvik --title` against a stand-in for the running application on a private session bus,
// and on its own samples when no application answers.
#include "shell/app/TitleCommand.h"

#include "shell/item/AppService.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QTest>

#include "store/ManualRunLoop.h"
#include "store/MonitorStore.h"
#include "support/FakeHost.h"
#include "support/PrivateBus.h"

namespace zorvik {

// (ss) as the application sends it.
struct RunMessage {
    QString text;
    QString role;
};

// Writes the two strings as one structure. The order must match the reading operator below, since
// D-Bus fields have no names.
QDBusArgument& operator<<(QDBusArgument& argument, const RunMessage& run) {
    argument.beginStructure();
    argument << run.text << run.role;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, RunMessage& run) {
    argument.beginStructure();
    argument >> run.text >> run.role;
    argument.endStructure();
    return argument;
}

}  // namespace zorvik

// The macro has to stand at global scope, hence the namespace closed above and opened again below.
Q_DECLARE_METATYPE(zorvik::RunMessage)

namespace zorvik {

// Holds a title and serves it both ways a reader can get it: as the reply to GetTitle and as the
// TitleChanged signal.
class FakeApplication final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "example.zorvik.Zorvik1")
  public:
    QList<zorvik::RunMessage> runs;

    // Replaces the stored runs before emitting, so a GetTitle answered later gives the new title.
    // It emits even when the text is unchanged, which the follow test relies on.
    void setTitle(const std::vector<TitleRun>& title) {
        runs.clear();
        for (const auto& run : title) {
            runs.append({QString::fromStdString(run.text),
                         QString::fromUtf8(titleColorName(run.color).data())});
        }
        emit TitleChanged(runs);
    }

  public slots:
    QList<zorvik::RunMessage> GetTitle() { return runs; }

  signals:
    void TitleChanged(const QList<zorvik::RunMessage>& runs);
};

namespace {

constexpr int waitMs = 5000;

class TitleCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Qt D-Bus can carry the structure and its list only after both are registered, so this
        // comes before any export or call.
        qDBusRegisterMetaType<RunMessage>();
        qDBusRegisterMetaType<QList<RunMessage>>();
        ASSERT_TRUE(bus_.start()) << "dbus-daemon (package dbus) did not start";
        // Two separate connections to one bus, so the reader talks to the application through the
        // daemon as another process would.
        app_ = std::make_unique<QDBusConnection>(bus_.connect(QStringLiteral("application")));
        reader_ = std::make_unique<QDBusConnection>(bus_.connect(QStringLiteral("reader")));
        ASSERT_TRUE(app_->isConnected() && reader_->isConnected());
    }

    void TearDown() override {
        // The store belongs to the fixture and outlives a reader made inside a test, so a callback
        // left in it must not stay.
        if (store_) store_->onStatusChange = nullptr;
    }

    void exportApplication() {
        ASSERT_TRUE(app_->registerObject(
            QString::fromLatin1(AppService::objectPath), &application_,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        // The name is taken after the object is registered: whoever sees the name finds the object
        // already there.
        ASSERT_TRUE(app_->registerService(QString::fromLatin1(AppService::serviceName)));
    }

    // Builds a reader whose output lands in lines_. The store is made only when the reader asks
    // for it, so a null store_ proves that it sampled nothing itself.
    std::unique_ptr<TitleReader> makeReader(QDBusConnection bus, bool follow, TitleFormat format) {
        return std::make_unique<TitleReader>(
            bus, follow, format,
            [this] {
                store_ = MonitorStore::create(host_, loop_);
                return store_;
            },
            [this](const std::string& line) { lines_.push_back(line); });
    }

    // Declared first and so destroyed last, after the connections made through it.
    testing::PrivateBus bus_;
    std::unique_ptr<QDBusConnection> app_, reader_;
    FakeApplication application_;
    testing::FakeHost host_;
    ManualRunLoop loop_;
    // Declared after host_ and loop_, so the fixture lets go of the store before they are
    // destroyed.
    std::shared_ptr<MonitorStore> store_;
    std::vector<std::string> lines_;
};

TEST_F(TitleCommandTest, PrintsTheRunningApplicationsTitleOnce) {
    exportApplication();
    const auto runs = composeStatusTitle(12, 80, 95, 63);
    application_.setTitle(runs);
    auto reader = makeReader(*reader_, false, TitleFormat::pango);
    bool finished = false;
    // Connected before start(), so that the signal can't be missed.
    QObject::connect(reader.get(), &TitleReader::finished, [&] { finished = true; });
    reader->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, waitMs));
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], formatTitle(runs, TitleFormat::pango));
    EXPECT_EQ(store_, nullptr);  // nothing sampled of its own
}

TEST_F(TitleCommandTest, FollowPrintsEachChangedTitleOnce) {
    exportApplication();
    application_.setTitle(composeStatusTitle(12, std::nullopt, 40, 63));
    auto reader = makeReader(*reader_, true, TitleFormat::plain);
    reader->start();
    // The first line must be out before the title changes: GetTitle replies with whatever is
    // stored at that moment, and 12% could otherwise be skipped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines_.size() == 1; }, waitMs));
    application_.setTitle(composeStatusTitle(13, std::nullopt, 40, 63));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines_.size() == 2; }, waitMs));
    // This signal still reaches the reader. Were it printed, a second 13% would take third place
    // and the comparison below would fail.
    application_.setTitle(composeStatusTitle(13, std::nullopt, 40, 63));  // same text
    application_.setTitle(composeStatusTitle(14, std::nullopt, 40, 63));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines_.size() >= 3; }, waitMs));
    EXPECT_EQ(lines_, (std::vector<std::string>{"CPU 12%   GPU —   ОЗУ 40%   SSD 63%",
                                                "CPU 13%   GPU —   ОЗУ 40%   SSD 63%",
                                                "CPU 14%   GPU —   ОЗУ 40%   SSD 63%"}));
}

// Whoever owns the name may send anything: a terminal or a panel gets no control characters.
TEST_F(TitleCommandTest, ControlCharactersFromTheBusAreNotPrinted) {
    exportApplication();
    application_.setTitle({{"CPU \x1b]0;x\x07", TitleRunStyle::label, TitleColor::secondary},
                           {"12%\r\n\u009b2J", TitleRunStyle::value, TitleColor::primary}});
    auto reader = makeReader(*reader_, false, TitleFormat::plain);
    reader->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines_.size() == 1; }, waitMs));
    EXPECT_EQ(lines_[0], "CPU ]0;x12%2J");
}

// No application on the bus, or no bus at all: two samples a second apart.
TEST_F(TitleCommandTest, WithoutTheApplicationSamplesItself) {
    for (bool withBus : {true, false}) {
        SCOPED_TRACE(withBus ? "no application on the bus" : "no session bus");
        lines_.clear();
        // Emptied for each pass, or the wait below would be satisfied by the store of the pass
        // before.
        store_.reset();
        host_.ticks = std::vector<platform::ProcessorTicks>{{100, 0, 900, 0}};
        // A QDBusConnection built from a name nobody registered is simply not connected, which
        // plays the missing session bus.
        auto reader =
            makeReader(withBus ? *reader_ : QDBusConnection(QStringLiteral("no-such-bus")), false,
                       TitleFormat::plain);
        reader->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return store_ != nullptr; }, waitMs));
        EXPECT_TRUE(lines_.empty());  // the first tick has nothing to compare with
        // Against the first sample busy time grows by 250 and idle time by 750, so the load is 250
        // / 1000 = 25%.
        host_.ticks = std::vector<platform::ProcessorTicks>{{350, 0, 1650, 0}};
        loop_.advance(MonitorStore::systemInterval);
        ASSERT_EQ(lines_.size(), 1u);
        // rfind from position 0 tests the start of the line only; the memory and disk figures
        // after it are left open.
        EXPECT_EQ(lines_[0].rfind("CPU 25%   GPU —   ОЗУ ", 0), 0u) << lines_[0];
        // The reader ends with this pass while the store stays in the fixture until the next one.
        store_->onStatusChange = nullptr;
    }
}

}  // namespace
}  // namespace zorvik

#include "TitleCommandTest.moc"
