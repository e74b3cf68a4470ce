// Plasma's panels as our widget goes in and out of them, through a stand-in for plasmashell's
// evaluateScript that records the scripts it is given and prints what a panel would.
#include "shell/desktop/PlasmaPanel.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QRegularExpression>

#include "shell/app/PlasmaOffer.h"

namespace zorvik {
namespace {

// The text ends up inside a script that plasmashell runs, so a bare quote in it would end the
// literal and the rest would run as code. The third row tries just that.
TEST(PlasmaWidgets, AnyTextBecomesOneClosedStringLiteralOfPrintableAscii) {
    const struct {
        QString text, literal;
    } cases[] = {
        {QStringLiteral("example.zorvik.title"), QStringLiteral("\"example.zorvik.title\"")},
        {QString(), QStringLiteral("\"\"")},
        {QStringLiteral("a\"; panels()[0].remove(); \""),
         QStringLiteral("\"a\\\"; panels()[0].remove(); \\\"\"")},
        {QStringLiteral("back\\slash"), QStringLiteral("\"back\\\\slash\"")},
        {QStringLiteral("line\nbreak\r"), QStringLiteral("\"line\\u000abreak\\u000d\"")},
        {QString::fromUtf8("\u2028ОЗУ\u2029"),
         QStringLiteral("\"\\u2028\\u041e\\u0417\\u0423\\u2029\"")},
        {QStringLiteral("it's"), QStringLiteral("\"it's\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString literal = PlasmaWidgets::scriptString(c.text);
        EXPECT_EQ(literal, c.literal);
        // Inside the quotes, every quote is escaped and nothing can end the line.
        static const QRegularExpression closed(
            QStringLiteral(R"(^"(?:[\x20-\x21\x23-\x5b\x5d-\x7e]|\\["\\]|\\u[0-9a-f]{4})*"$)"));
        // A general check beside the exact one: between the quotes come printable characters other
        // than the quote and backslash, or one of the escapes. Since \x22 and \x5c are left out of
        // the plain set, neither can stand there unescaped.
        EXPECT_TRUE(closed.match(literal).hasMatch()) << literal.toStdString();
    }
}

TEST(PlasmaWidgets, TheScriptsCarryOnlyOurIdAsALiteral) {
    for (const QString& script : {PlasmaWidgets::countScript(), PlasmaWidgets::addScript(),
                                  PlasmaWidgets::removeScript()}) {
        EXPECT_TRUE(script.startsWith(QStringLiteral("var id = \"example.zorvik.title\";\n")))
            << script.toStdString();
        // Once is enough, because the id is put into a variable on the first line and the rest of
        // the script can refer to that.
        EXPECT_EQ(script.count(QStringLiteral("example.zorvik.title")), 1);
        // This line is the counterpart of parseCount, which looks for the same prefix. A change to
        // one needs the same change to the other.
        EXPECT_TRUE(script.contains(QStringLiteral("print('zorvik-widgets:' + n);")));
    }
    // Added beside the tray, at its place; every one of ours removed.
    EXPECT_TRUE(PlasmaWidgets::addScript().contains(QStringLiteral("'org.kde.plasma.systemtray'")));
    EXPECT_TRUE(PlasmaWidgets::addScript().contains(
        QStringLiteral("target.addWidget(id, g.x, g.y, g.width, g.height);")));
    EXPECT_TRUE(PlasmaWidgets::removeScript().contains(QStringLiteral("w.remove();")));
}

// A count of 0 says that the panels were read and hold none of ours, while no value says that the
// scripts gave no usable answer. The callers need that difference.
TEST(PlasmaWidgets, ReadsTheCountItPrintedAndNothingElse) {
    // Other output may come before the count, on a line of its own. After the prefix just a short
    // run of digits is accepted: a sign, a trailing letter or nine digits give no value, even
    // though 123456789 would fit an int.
    const struct {
        const char* printed;
        std::optional<int> count;
    } cases[] = {
        {"zorvik-widgets:0", 0},
        {"zorvik-widgets:2\n", 2},
        {"js: something else\nzorvik-widgets:1", 1},
        {"", std::nullopt},
        {"Error: TypeError: panels is not a function", std::nullopt},
        {"zorvik-widgets:", std::nullopt},
        {"zorvik-widgets:-1", std::nullopt},
        {"zorvik-widgets:1x", std::nullopt},
        {"zorvik-widgets:123456789", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlasmaWidgets::parseCount(QString::fromUtf8(c.printed)), c.count) << c.printed;
    }
}

// The metadata names its Plasma version in X-Zorvik-Plasma, and this must equal the session's
// version as text. A number 5 in place of the string "5", a missing key, an unknown session
// version or unreadable JSON all mean that it does not fit.
TEST(PlasmaWidgets, OnlyAWidgetForTheSessionsPlasmaCounts) {
    const QByteArray ours =
        R"({"KPlugin": {"Id": "example.zorvik.title"}, "X-Zorvik-Plasma": "5"})";
    const QByteArray ours6 =
        R"({"KPlugin": {"Id": "example.zorvik.title"}, "X-Zorvik-Plasma": "6"})";
    const struct {
        QByteArray metadata;
        const char* session;
        bool fits;
    } cases[] = {
        {ours, "5", true},
        {ours, "6", false},  // Plasma 6 with the widget for Plasma 5: it would show an error
        {ours6, "6", true},
        {ours6, "5", false},  // and the other way round
        {ours, "", false},
        {R"({"KPlugin": {"Id": "example.zorvik.title"}})", "5", false},
        {R"({"X-Zorvik-Plasma": 5})", "5", false},
        {"not json", "5", false},
        {"", "5", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlasmaWidgets::forSession(c.metadata, QString::fromLatin1(c.session)), c.fits)
            << c.metadata.constData() << " in Plasma " << c.session;
    }
}

// plasmashell as the scripts see it: how many of ours its panels hold; nothing printed at all
// when it refuses scripts.
struct FakeShell {
    int ours = 0;
    bool refuses = false;
    // Each script in the order it came, so a test can tell what was asked and also that nothing
    // was.
    QStringList scripts;
    // The returned function refers to this object, so the shell must outlive the PlasmaWidgets
    // that holds it.
    PlasmaWidgets::Evaluate evaluate() {
        return [this](const QString& script) -> std::optional<QString> {
            // Recorded before the refusal, so a refused script still counts as asked.
            scripts << script;
            if (refuses) return std::nullopt;
            // Scripts are recognised by their full text. Adding when a widget is already there
            // changes nothing, and a script that is neither of the two just reports the count.
            if (script == PlasmaWidgets::addScript() && ours == 0) ours = 1;
            if (script == PlasmaWidgets::removeScript()) ours = 0;
            // Printed after the change, so the answer tells what the panels hold now.
            return QStringLiteral("zorvik-widgets:%1\n").arg(ours);
        };
    }
};

TEST(PlasmaWidgets, TheSwitchAddsAndRemovesOurWidgetThroughScripts) {
    FakeShell shell;
    PlasmaWidgets widgets(QDBusConnection(QStringLiteral("none")), shell.evaluate());
    PlasmaPanel panel(widgets);
    EXPECT_EQ(panel.setShown(true).done, true);
    EXPECT_EQ(shell.ours, 1);
    // One script does the whole job: no separate count is asked for before adding.
    EXPECT_EQ(shell.scripts, QStringList{PlasmaWidgets::addScript()});
    EXPECT_EQ(panel.setShown(false).done, true);
    EXPECT_EQ(shell.ours, 0);
    EXPECT_EQ(shell.scripts.back(), PlasmaWidgets::removeScript());

    // No answer from the shell has to reach the user as a failure, with a message of its own for
    // each direction.
    shell.refuses = true;
    const auto on = panel.setShown(true);
    EXPECT_FALSE(on.done);
    EXPECT_EQ(on.message, QStringLiteral("Не удалось добавить Zorvik на панель Plasma."));
    const auto off = panel.setShown(false);
    EXPECT_FALSE(off.done);
    EXPECT_EQ(off.message, QStringLiteral("Не удалось убрать Zorvik с панели Plasma."));
    EXPECT_EQ(panel.switchText(), QStringLiteral("Показывать на панели"));
}

// Whether this is a Plasma session is read from XDG_CURRENT_DESKTOP, and whether plasmashell is
// there from the bus. The two are separate facts in the status, and the second half of the test
// has the first without the second.
TEST(PlasmaWidgets, OutsideAPlasmaSessionNothingIsAsked) {
    FakeShell shell;
    PlasmaWidgets widgets(QDBusConnection(QStringLiteral("none")), shell.evaluate());
    for (const char* desktop : {"GNOME", "X-Cinnamon", "XFCE", ""}) {
        qputenv("XDG_CURRENT_DESKTOP", desktop);
        EXPECT_FALSE(PlasmaWidgets::inSession()) << desktop;
        EXPECT_FALSE(widgets.status().session);
    }
    // The variable can hold several names parted by colons, and the case of the letters does not
    // matter.
    for (const char* desktop : {"KDE", "ubuntu:KDE", "kde"}) {
        qputenv("XDG_CURRENT_DESKTOP", desktop);
        EXPECT_TRUE(PlasmaWidgets::inSession()) << desktop;
        // No plasmashell on this (absent) bus: Plasma is not asked to run anything.
        const auto status = widgets.status();
        EXPECT_TRUE(status.session);
        EXPECT_FALSE(status.plasma);
    }
    // Unset again so that the last desktop name does not leak into later tests.
    qunsetenv("XDG_CURRENT_DESKTOP");
    // Covers both loops: not one of the status calls above ran a script.
    EXPECT_TRUE(shell.scripts.isEmpty());
}

TEST(PlasmaOffer, OffersOnlyAnInstalledWidgetOutOfThePanelsInAPlasmaSessionNeverAnswered) {
    using Answer = RememberedAnswers::Answer;
    // Takes the five facts in the order in which the rows below list them.
    const auto status = [](bool session, bool plasma, bool installed, bool readable, bool inPanel) {
        PlasmaWidgetStatus status;
        status.session = session;
        status.plasma = plasma;
        status.installed = installed;
        status.readable = readable;
        status.inPanel = inPanel;
        return status;
    };
    // `starting`: the shell cannot tell yet (not on the bus, or its scripts not answering,
    // as while a session starts), so the offer asks again later.
    const struct {
        PlasmaWidgetStatus status;
        Answer answer;
        bool offered, starting;
    } cases[] = {
        {status(true, true, true, true, false), Answer::none, true, false},
        {status(true, true, true, true, true), Answer::none, false, false},      // in a panel
        {status(true, true, false, true, false), Answer::none, false, false},    // not installed
        {status(true, true, true, false, false), Answer::none, false, true},     // scripts refused
        {status(true, false, true, true, false), Answer::none, false, true},     // plasmashell away
        {status(true, false, false, false, false), Answer::none, false, false},  // nor installed
        {status(false, true, true, true, false), Answer::none, false, false},    // another desktop
        {status(true, true, true, true, false), Answer::declined, false, false},
        {status(true, true, true, true, false), Answer::accepted, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plasmaOffer(c.status, c.answer), c.offered)
            << c.status.session << c.status.plasma << c.status.installed << c.status.readable
            << c.status.inPanel << " answer " << int(c.answer);
        // Judged from the status alone. The remembered answer is no part of it, so a caller has to
        // look at that separately.
        EXPECT_EQ(plasmaStarting(c.status), c.starting)
            << c.status.session << c.status.plasma << c.status.installed << c.status.readable;
    }
}

}  // namespace
}  // namespace zorvik
