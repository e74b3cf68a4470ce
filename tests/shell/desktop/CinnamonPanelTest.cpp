// Cinnamon's list of applets as our applet's entry goes in and out of it, read and written
// through a stand-in `gsettings` that keeps org.cinnamon's two keys.
#include "shell/desktop/CinnamonPanel.h"

#include <gtest/gtest.h>

#include <QDBusConnection>

#include "shell/app/CinnamonOffer.h"

namespace zorvik {
namespace {

const QString ours = QStringLiteral("zorvik@example.zorvik");

// The result has three outcomes to keep apart: entries, an empty list, and no value for text that
// is not a list. An empty output belongs to the last, since taking it for an empty list would let
// a later write drop the user's applets.
TEST(CinnamonApplets, ReadsTheListAsGsettingsPrintsItAndNothingElse) {
    // An empty array is printed with its type in front, as "@as []", and a string holding an
    // apostrophe comes in double quotes, so both forms must be read. Escapes are undone: g\'h
    // becomes g'h. A comma inside quotes belongs to the entry, as in "3:orient,x".
    const struct {
        const char* text;
        std::optional<QStringList> entries;
    } cases[] = {
        {"@as []\n", QStringList()},
        {"[]", QStringList()},
        {"['panel1:right:0:systray@cinnamon.org:3']\n",
         QStringList{QStringLiteral("panel1:right:0:systray@cinnamon.org:3")}},
        {"['a:b:0:x@y:1', \"c:d:1:it's@z:2\", 'e:f:2:g\\'h@i:3:orient,x']",
         QStringList{QStringLiteral("a:b:0:x@y:1"), QStringLiteral("c:d:1:it's@z:2"),
                     QStringLiteral("e:f:2:g'h@i:3:orient,x")}},
        {"", std::nullopt},
        {"No such schema “org.cinnamon”", std::nullopt},
        {"['unterminated]", std::nullopt},
        {"['a' 'b']", std::nullopt},
        {"['a',]", std::nullopt},
        {"[a]", std::nullopt},
        {"['a'] trailing", std::nullopt},
        {"['line\nbreak']", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CinnamonApplets::parseEntries(QString::fromUtf8(c.text)), c.entries) << c.text;
    }
    // What it writes reads back the same, quotes and backslashes included.
    const QStringList odd{QStringLiteral("a:b:0:it's@z:1"), QStringLiteral("c\\d")};
    // The second entry holds a single backslash, which has to be escaped on writing and restored
    // on reading.
    EXPECT_EQ(CinnamonApplets::parseEntries(CinnamonApplets::entriesText(odd)), odd);
}

TEST(CinnamonApplets, OurEntryGoesBesideTheTrayAndComesOutAloneWithOthersKept) {
    const QString tray = QStringLiteral("panel2:left:4:systray@cinnamon.org:3");
    const QString status = QStringLiteral("panel1:right:1:xapp-status@cinnamon.org:4");
    const QString menu = QStringLiteral("panel1:left:0:menu@cinnamon.org:0");
    const QString entry = QStringLiteral("panel1:right:5:zorvik@example.zorvik:9");
    const struct {
        QStringList before, after;
    } cases[] = {
        // Empty: the first panel's right end.
        {{}, {QStringLiteral("panel1:right:0:zorvik@example.zorvik:17")}},
        // Already there (also as a vertical panel's "!" entry): unchanged.
        {{menu, entry}, {menu, entry}},
        {{QStringLiteral("panel1:right:5:!zorvik@example.zorvik:9")},
         {QStringLiteral("panel1:right:5:!zorvik@example.zorvik:9")}},
        // Others kept in their order; ours in the tray's panel and place.
        {{menu, status, tray},
         {menu, status, tray, QStringLiteral("panel2:left:4:zorvik@example.zorvik:17")}},
        // Without the systray, beside Cinnamon's status applet.
        {{menu, status}, {menu, status, QStringLiteral("panel1:right:1:zorvik@example.zorvik:17")}},
    };
    for (const auto& c : cases) {
        // The id 17 is used just for an entry that is added. Where ours is already listed, its old
        // id 9 stays.
        EXPECT_EQ(CinnamonApplets::withApplet(c.before, 17), c.after)
            << c.before.join(' ').toStdString();
        EXPECT_TRUE(CinnamonApplets::holdsApplet(c.after));
        const QStringList out = CinnamonApplets::withoutApplet(c.after);
        EXPECT_FALSE(CinnamonApplets::holdsApplet(out));
        // Compared with the stripped `before` and not with `before` itself, because two of the
        // rows start with our entry in the list.
        EXPECT_EQ(out, CinnamonApplets::withoutApplet(c.before));
    }
    // Both copies go when the list holds our entry twice.
    EXPECT_EQ(CinnamonApplets::withoutApplet({menu, entry, status, entry}),
              (QStringList{menu, status}));
    // Someone else's applet whose name only contains ours is not ours.
    EXPECT_FALSE(
        CinnamonApplets::holdsApplet({QStringLiteral("panel1:right:0:xzorvik@example.zorvik:1")}));
    // A new instance id: Cinnamon's next one, past every id in use.
    EXPECT_EQ(CinnamonApplets::newInstanceId({menu, status}, 15), 15);
    // The ids in use are 0 and 4. A counter of 15 is past them and stands, but 2 would lead to a
    // clash at 4, so the result is 4 + 1 = 5.
    EXPECT_EQ(CinnamonApplets::newInstanceId({menu, status}, 2), 5);
    EXPECT_EQ(CinnamonApplets::newInstanceId({menu, status}, std::nullopt), 5);
    // With neither a counter nor entries, numbering starts at 0.
    EXPECT_EQ(CinnamonApplets::newInstanceId({}, std::nullopt), 0);
}

// A stand-in for `gsettings` on org.cinnamon's enabled-applets and next-applet-id.
struct FakeSettings {
    // Ends in a newline, as the tool's printed output does, so the parser has to cope with it.
    QString applets = QStringLiteral(
        "['panel1:left:0:menu@cinnamon.org:0', "
        "'panel1:right:0:systray@cinnamon.org:3']\n");
    QString nextId = QStringLiteral("15\n");
    bool failWrites = false;
    // Counts accepted writes to both keys, so an unchanged count proves that neither was touched.
    int writes = 0;

    // The returned function works on this object through `this`, so the settings must outlive the
    // CinnamonApplets that holds it.
    CinnamonApplets::Run run() {
        return [this](const QString& program, const QStringList& a) -> std::optional<QString> {
            // The arguments are verb, schema, key and, for a set, the value. The size is checked
            // before indexing, and a call outside this pattern fails like a command that did not
            // run.
            if (program != QLatin1String("gsettings") || a.size() < 3 ||
                a[1] != QLatin1String("org.cinnamon"))
                return std::nullopt;
            QString* key = a[2] == QLatin1String("enabled-applets")  ? &applets
                           : a[2] == QLatin1String("next-applet-id") ? &nextId
                                                                     : nullptr;
            if (!key) return std::nullopt;
            if (a[0] == QLatin1String("get") && a.size() == 3) return *key;
            if (a[0] == QLatin1String("set") && a.size() == 4 && !failWrites) {
                ++writes;
                *key = a[3];
                // An empty output is still a success; failure is the missing value returned below.
                return QString();
            }
            return std::nullopt;
        };
    }
};

TEST(CinnamonApplets, TheSwitchAddsAndRemovesOurEntryThroughGsettings) {
    FakeSettings settings;
    // The named connection was never opened, so the test does not depend on a session bus.
    CinnamonApplets applets(QDBusConnection(QStringLiteral("none")), settings.run());
    CinnamonPanel panel(applets);
    EXPECT_TRUE(panel.setShown(true).done);
    EXPECT_EQ(CinnamonApplets::parseEntries(settings.applets),
              (QStringList{QStringLiteral("panel1:left:0:menu@cinnamon.org:0"),
                           QStringLiteral("panel1:right:0:systray@cinnamon.org:3"),
                           QStringLiteral("panel1:right:0:zorvik@example.zorvik:15")}));
    EXPECT_EQ(settings.nextId, QStringLiteral("16"));
    // Again: nothing written.
    const int writes = settings.writes;
    EXPECT_TRUE(panel.setShown(true).done);
    EXPECT_EQ(settings.writes, writes);
    EXPECT_TRUE(panel.setShown(false).done);
    EXPECT_EQ(CinnamonApplets::parseEntries(settings.applets),
              (QStringList{QStringLiteral("panel1:left:0:menu@cinnamon.org:0"),
                           QStringLiteral("panel1:right:0:systray@cinnamon.org:3")}));
    // A list that does not read as one is never written over.
    settings.applets = QStringLiteral("['panel1:left:0:menu@cinnamon.org:0'");
    const int before = settings.writes;
    const auto change = panel.setShown(true);
    EXPECT_FALSE(change.done);
    EXPECT_EQ(change.message, QStringLiteral("Не удалось добавить Zorvik на панель Cinnamon."));
    EXPECT_EQ(settings.writes, before);
    // Removal needs a readable list as well, so it reports failure and does not claim that the
    // entry is gone.
    EXPECT_FALSE(panel.setShown(false).done);
    // A refused write is said.
    settings.applets = QStringLiteral("@as []");
    // The list is readable again at this point, so the failure can come from the write alone.
    settings.failWrites = true;
    EXPECT_FALSE(panel.setShown(true).done);
}

TEST(CinnamonOffer, OffersOnlyAnInstalledAppletOutOfThePanelInACinnamonSessionNeverAnswered) {
    const auto status = [](bool session, bool cinnamon, bool installed, bool readable,
                           bool inPanel) {
        return CinnamonAppletStatus{session, cinnamon, installed, readable, inPanel};
    };
    using Answer = RememberedAnswers::Answer;
    // The first row meets every condition and each later row changes one thing, so a wrong result
    // points to the condition that was missed.
    const struct {
        CinnamonAppletStatus status;
        Answer answer;
        bool offered;
    } cases[] = {
        {status(true, true, true, true, false), Answer::none, true},
        {status(true, true, true, true, true), Answer::none, false},    // in the panel
        {status(true, true, false, true, false), Answer::none, false},  // not installed
        {status(true, true, true, false, false), Answer::none, false},  // list unreadable
        {status(true, false, true, true, false), Answer::none, false},  // Cinnamon not running
        {status(false, true, true, true, false), Answer::none, false},  // another desktop
        {status(true, true, true, true, false), Answer::declined, false},
        {status(true, true, true, true, false), Answer::accepted, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cinnamonOffer(c.status, c.answer), c.offered)
            << c.status.session << c.status.cinnamon << c.status.installed << c.status.readable
            << c.status.inPanel << " answer " << int(c.answer);
    }
}

}  // namespace
}  // namespace zorvik
