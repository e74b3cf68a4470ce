// Zorvik's XFCE panel plugin as the panel's settings hold it, against a stand-in for
// xfconf-query and xfce4-panel that keeps the settings in memory and records every command.
#include "shell/desktop/XfcePanel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDBusConnection>
#include <QLabel>
#include <map>

#include "views/PanelPresenceSwitch.h"

namespace zorvik {
namespace {

// The channel xfce4-panel as xfconf-query reads and writes it, for the commands XfcePanel runs.
struct FakeXfconf {
    // Ordered by id, which settles two things: the plugin listing comes out ascending, and
    // panels.begin() is the lowest-numbered panel, the one that --add puts its item into.
    std::map<int, QString> plugins;    // /plugins/plugin-N → its name
    std::map<int, QList<int>> panels;  // /panels/panel-N/plugin-ids
    // A command is recorded before its outcome is decided, so failed runs appear here too. Tests
    // clear the list after preparatory queries such as status(), so that what they count belongs
    // to one operation.
    QList<QStringList> commands;       // each program and its arguments
    bool failing = false;
    bool pluginAnswers = true;  // a running plugin of ours takes the panel's event

    // The returned function keeps a pointer to this object, so the fake must stay where it is and
    // outlive the XfcePanel built on it; the tests declare it first for that reason.
    XfcePanel::Run run() {
        return [this](const QString& program, const QStringList& arguments) {
            commands.append(QStringList{program} + arguments);
            return failing ? std::nullopt : answer(program, arguments);
        };
    }

    // Nullopt means the command failed, an empty string that it succeeded without output. An
    // xfconf-query command that no branch recognises fails, so a new query or write in XfcePanel
    // needs its own branch here.
    std::optional<QString> answer(const QString& program, const QStringList& a) {
        if (program == QLatin1String("xfce4-panel")) {
            if (a == QStringList{QStringLiteral("--add=zorvik")}) {
                // Takes the lowest free id: with 3 and 6 in use the new item becomes 1, and a
                // first panel of {3, 6} turns into {3, 6, 1}. There must be at least one panel in
                // the map before an add.
                int id = 1;
                while (plugins.count(id)) ++id;
                plugins[id] = QStringLiteral("zorvik");
                panels.begin()->second.append(id);
            }
            // Other xfce4-panel calls, --restart among them, fall through to the empty success
            // below.
            if (a == QStringList{QStringLiteral("--plugin-event=zorvik:remove")} && !pluginAnswers)
                return std::nullopt;
            return QString();
        }
        // value() gives an empty string past the end of the list, so a short command fails these
        // comparisons instead of indexing out of range.
        if (a.value(0) != QLatin1String("-c") || a.value(1) != QLatin1String("xfce4-panel") ||
            a.value(2) != QLatin1String("-p"))
            return std::nullopt;
        const QString property = a.value(3);
        const QStringList rest = a.mid(4);
        // Each plugin yields two lines, its name and a nested property that the parser has to pass
        // over. The first arg() fills both places of %1, leaving %2 for the name.
        if (property == QLatin1String("/plugins") && rest == QStringList{"-l", "-v"}) {
            QString text;
            for (const auto& [id, name] : plugins)
                text += QStringLiteral("/plugins/plugin-%1   %2\n/plugins/plugin-%1/expand  true\n")
                            .arg(id)
                            .arg(name);
            return text;
        }
        if (property == QLatin1String("/panels") && rest.isEmpty()) {
            QList<int> ids;
            for (const auto& [id, items] : panels) ids.append(id);
            return arrayText(ids);
        }
        bool ok = false;
        // The prefix is 16 characters, so "/plugins/plugin-8" leaves "8". Resetting an id that is
        // not in the map still succeeds; a suffix that is not a number fails.
        if (property.startsWith(QLatin1String("/plugins/plugin-")) &&
            rest == QStringList{"-r", "-R"}) {
            plugins.erase(property.mid(16).toInt(&ok));
            return ok ? std::optional<QString>(QString()) : std::nullopt;
        }
        if (property.startsWith(QLatin1String("/panels/panel-")) &&
            property.endsWith(QLatin1String("/plugin-ids"))) {
            // Cuts the number out between the 14-character prefix and the 11-character suffix:
            // "/panels/panel-12/plugin-ids" has 27 characters, so mid(14, 2) gives "12".
            const int panel = property.mid(14, property.size() - 14 - 11).toInt(&ok);
            if (!ok || !panels.count(panel)) return std::nullopt;
            if (rest.isEmpty()) return arrayText(panels[panel]);
            // A reset empties the list but keeps the panel's entry, so the panel is still listed
            // and can take a later --add.
            if (rest == QStringList{"-r"}) {
                panels[panel].clear();
                return QString();
            }
            if (rest.value(0) != QLatin1String("-a")) return std::nullopt;
            QList<int> items;
            // Items come in groups of four, "-t int -s N", after the leading "-a". For the items 3
            // and 6 the list has 9 entries: i is 1 and then 5, and the values are read at 4 and 8.
            for (qsizetype i = 1; i + 3 < rest.size() + 1; i += 4) {
                if (rest.value(i) != QLatin1String("-t") ||
                    rest.value(i + 1) != QLatin1String("int") ||
                    rest.value(i + 2) != QLatin1String("-s"))
                    return std::nullopt;
                items.append(rest.value(i + 3).toInt());
            }
            // Stored once all groups have been read, so a malformed write leaves the old items in
            // place.
            panels[panel] = items;
            return QString();
        }
        return std::nullopt;
    }

    // The same layout that the intArray test spells out: a header with the count, a blank line,
    // then one number per line. An empty list still gets its header, which tells it from a failed
    // read.
    static QString arrayText(const QList<int>& items) {
        QString text = QStringLiteral("Value is an array with %1 items:\n\n").arg(items.size());
        for (const int item : items) text += QString::number(item) + u'\n';
        return text;
    }
};

// No connection called "none" has been opened, so the panel gets a disconnected bus and no real
// desktop can influence a test.
XfcePanel panelOver(FakeXfconf& xfconf, bool installed = true) {
    return XfcePanel(QDBusConnection(QStringLiteral("none")), xfconf.run(),
                     [installed] { return installed; });
}

TEST(XfcePanelTest, ReadsThePanelsArraysAndOnlyItsOwnItems) {
    EXPECT_EQ(XfcePanel::intArray(QStringLiteral("Value is an array with 3 items:\n\n3\n6\n12\n")),
              (QList<int>{3, 6, 12}));
    EXPECT_EQ(XfcePanel::intArray(QStringLiteral("Value is an array with 0 items:\n\n")),
              QList<int>{});
    // Output without a header, or with an item that is not a number, has to be reported as
    // unreadable. Taking it for an empty list would confuse a failed read with a panel that has no
    // items.
    for (const char* broken : {"", "3\n6\n", "Value is an array with 2 items:\n\n3\nsix\n"})
        EXPECT_FALSE(XfcePanel::intArray(QString::fromLatin1(broken))) << broken;

    // Ids 1 and 12 count. The others are near misses: another plugin's name, a nested property, a
    // nested property whose value is our name, and a name that merely begins with ours.
    const QString listing = QStringLiteral(
        "/plugins/plugin-1               zorvik\n"
        "/plugins/plugin-3               separator\n"
        "/plugins/plugin-3/expand        true\n"
        "/plugins/plugin-4/name          zorvik\n"
        "/plugins/plugin-9               zorvik-other\n"
        "/plugins/plugin-12              zorvik\n");
    EXPECT_EQ(XfcePanel::pluginIds(listing), (QList<int>{1, 12}));
}

TEST(XfcePanelTest, AddsThroughThePanelAndNothingElse) {
    FakeXfconf xfconf;
    xfconf.plugins = {{3, QStringLiteral("separator")}, {6, QStringLiteral("systray")}};
    xfconf.panels = {{1, {3, 6}}};
    XfcePanel panel = panelOver(xfconf);
    EXPECT_FALSE(panel.status().inPanel);
    xfconf.commands.clear();
    ASSERT_TRUE(panel.add());
    // A single command shows that add() neither reads nor writes the item lists itself; the panel
    // picks the id and the place.
    ASSERT_EQ(xfconf.commands.size(), 1);
    EXPECT_EQ(xfconf.commands[0], (QStringList{"xfce4-panel", "--add=zorvik"}));
    EXPECT_TRUE(panel.status().inPanel);
}

// Every item of ours goes from every panel and from the plugins' settings; the others stay as
// they were, in their order; the running plugin then takes itself out of the panel.
TEST(XfcePanelTest, RemovesEveryItemOfOursAndTellsThePlugin) {
    FakeXfconf xfconf;
    xfconf.plugins = {{1, QStringLiteral("zorvik")},
                      {3, QStringLiteral("separator")},
                      {6, QStringLiteral("systray")},
                      {8, QStringLiteral("zorvik")}};
    // Three situations at once: our item between two others, a panel holding nothing but ours, and
    // a panel without ours.
    xfconf.panels = {{1, {3, 1, 6}}, {2, {8}}, {4, {3}}};
    XfcePanel panel = panelOver(xfconf);
    ASSERT_TRUE(panel.status().inPanel);
    xfconf.commands.clear();
    ASSERT_TRUE(panel.remove());
    EXPECT_EQ(xfconf.panels[1], (QList<int>{3, 6}));
    // (Qt 6.4 compares an emptied list with an empty one through memcmp of a null pointer.)
    EXPECT_TRUE(xfconf.panels[2].isEmpty());
    EXPECT_EQ(xfconf.panels[4], QList<int>{3});
    EXPECT_EQ(xfconf.plugins.size(), 2u);
    EXPECT_FALSE(xfconf.plugins.count(1) || xfconf.plugins.count(8));
    // The event comes last, when the lists and plugin entries have already been changed.
    EXPECT_EQ(xfconf.commands.last(), (QStringList{"xfce4-panel", "--plugin-event=zorvik:remove"}));
    // The panel without ours is not written at all.
    for (const QStringList& command : xfconf.commands)
        EXPECT_FALSE(command.contains("/panels/panel-4/plugin-ids") && command.contains("-s"))
            << command.join(u' ').toStdString();
    EXPECT_FALSE(panel.status().inPanel);

    // Nothing of ours: nothing is written and the panel is left alone.
    xfconf.commands.clear();
    ASSERT_TRUE(panel.remove());
    // One query is enough to find that there is nothing to remove, and that still counts as
    // success.
    ASSERT_EQ(xfconf.commands.size(), 1);
    EXPECT_EQ(xfconf.commands[0].mid(0, 4),
              (QStringList{"xfconf-query", "-c", "xfce4-panel", "-p"}));
}

// A panel whose item does not take the event (an older plugin, one the panel failed to load)
// reads its item lists again when it restarts; a panel that is not there at all fails both.
TEST(XfcePanelTest, RestartsThePanelWhenNoPluginTakesItsItemOut) {
    FakeXfconf xfconf;
    xfconf.plugins = {{1, QStringLiteral("zorvik")}, {6, QStringLiteral("systray")}};
    xfconf.panels = {{1, {1, 6}}};
    // Makes just the remove event fail; the settings commands and --restart keep working, so
    // remove() can still succeed.
    xfconf.pluginAnswers = false;
    XfcePanel panel = panelOver(xfconf);
    xfconf.commands.clear();
    ASSERT_TRUE(panel.remove());
    EXPECT_EQ(xfconf.panels[1], QList<int>{6});
    // Guards the index size() - 2 below.
    ASSERT_GE(xfconf.commands.size(), 2);
    EXPECT_EQ(xfconf.commands[xfconf.commands.size() - 2],
              (QStringList{"xfce4-panel", "--plugin-event=zorvik:remove"}));
    EXPECT_EQ(xfconf.commands.last(), (QStringList{"xfce4-panel", "--restart"}));
}

TEST(XfcePanelTest, TheSwitchSaysWhenThePanelRefuses) {
    FakeXfconf xfconf;
    xfconf.plugins = {{1, QStringLiteral("zorvik")}};
    xfconf.panels = {{1, {1}}};
    XfcePanel panel = panelOver(xfconf);
    XfcePanelPresence presence(panel);
    EXPECT_TRUE(presence.isShown());
    // Without a panel on the bus there is no switch.
    EXPECT_FALSE(presence.available());
    // Showing an item that is already in the panel is reported as done.
    EXPECT_TRUE(presence.setShown(true).done);
    xfconf.failing = true;
    const auto change = presence.setShown(false);
    EXPECT_FALSE(change.done);
    EXPECT_EQ(change.message, QStringLiteral("Не удалось убрать Zorvik с панели XFCE."));
    // The refused removal changed nothing in the maps, so the same request can be repeated and now
    // goes through.
    xfconf.failing = false;
    EXPECT_TRUE(presence.setShown(false).done);
    EXPECT_FALSE(presence.isShown());
    // The emptied panel 1 still has its entry, so the item can be added back to it.
    EXPECT_TRUE(presence.setShown(true).done);
    EXPECT_TRUE(presence.isShown());
}

TEST(XfcePanelTest, TheSwitchNamesThePanelNotGnomesTopBar) {
    FakeXfconf xfconf;
    XfcePanel panel = panelOver(xfconf);
    XfcePanelPresence presence(panel);
    const PanelPresenceSwitch view(presence);
    EXPECT_EQ(view.checkbox()->text(), QStringLiteral("Показывать на панели"));
    QStringList lines;
    for (const QLabel* label : view.findChildren<QLabel*>()) lines << label->text();
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "Загрузка будет видна прямо на панели XFCE, в её шрифте и с цветами Zorvik.")))
        << lines.join(u'|').toStdString();
}

TEST(XfcePanelTest, KnowsAnXfceSession) {
    // The value is a colon-separated list matched entry by entry: case does not matter, but the
    // whole entry must match, so "XFCE4" is not accepted.
    const std::pair<const char*, bool> cases[] = {
        {"XFCE", true}, {"X-Generic:XFCE", true}, {"xfce", true},       {"GNOME", false},
        {"", false},    {"XFCE4", false},         {"MATE:GNOME", false}};
    for (const auto& [desktop, xfce] : cases)
        EXPECT_EQ(isXfceSession(QString::fromLatin1(desktop)), xfce) << desktop;
}

}  // namespace
}  // namespace zorvik
