/*
 * Queries and changes the XFCE panel by running its command-line tools and parsing their text
 * output. The plugin's item ids, read from the panel's settings, are the basis for both the status
 * and the removal. Nothing is cached: each status call asks the bus and the settings anew. A
 * program that fails yields no value, which is kept apart from an empty list, and the settings
 * window's switch turns the outcome into a result with a message.
 */
#include "shell/desktop/XfcePanel.h"

#include <QDBusConnectionInterface>
#include <QRegularExpression>
#include <QStandardPaths>

#include "shell/desktop/GnomeShellExtension.h"

namespace zorvik {

namespace {

constexpr const char* panelService = "org.xfce.Panel";
const QString xfconfQuery = QStringLiteral("xfconf-query");

}  // namespace

XfcePanel::XfcePanel(QDBusConnection bus, Run run, Installed installed)
    : bus_(std::move(bus)), run_(std::move(run)), installed_(std::move(installed)) {}

// Uses the real program runner and, through the default argument, the real check for the desktop
// file.
XfcePanel::XfcePanel(QDBusConnection bus)
    : XfcePanel(std::move(bus), GnomeShellExtension::runProgram) {}

bool XfcePanel::pluginInstalled() {
    return !QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                   QStringLiteral("xfce4/panel/plugins/zorvik.desktop"))
                .isEmpty();
}

QList<int> XfcePanel::pluginIds(const QString& listing) {
    // Matches only the plugin's own property, not those below it: "/plugins/plugin-7  zorvik"
    // gives 7, while "/plugins/plugin-7/size  3" does not match because a slash follows the
    // digits.
    static const QRegularExpression item(QStringLiteral("^/plugins/plugin-(\\d+)\\s+(\\S+)\\s*$"));
    QList<int> ids;
    for (const QString& line : listing.split(u'\n')) {
        const auto match = item.match(line);
        if (match.hasMatch() && match.captured(2) == QLatin1String(pluginName))
            ids.append(match.captured(1).toInt());
    }
    return ids;
}

std::optional<QList<int>> XfcePanel::intArray(const QString& text) {
    QStringList lines = text.split(u'\n');
    // Empty text, as passed in after a failed query, lacks this heading too and gives nothing
    // rather than an empty list.
    if (lines.isEmpty() || !lines.first().startsWith(QLatin1String("Value is an array")))
        return std::nullopt;
    QList<int> numbers;
    // Starts after the heading: "Value is an array with 2 items:", an empty line, "1" and "7" give
    // {1, 7}. One line that is not a number rejects the whole text, so remove() never writes back
    // a list read in part.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty()) continue;
        bool ok = false;
        const int n = line.toInt(&ok);
        if (!ok) return std::nullopt;
        numbers.append(n);
    }
    return numbers;
}

XfcePanelStatus XfcePanel::status() {
    XfcePanelStatus status;
    // interface() is null when the bus is not connected; the panel then counts as absent.
    status.panel = bus_.interface() &&
                   bus_.interface()->isServiceRegistered(QString::fromLatin1(panelService)).value();
    status.installed = installed_();
    const auto ids = ourIds();
    // Settings that cannot be read show as "not in the panel" here, whereas remove() treats them
    // as a failure.
    status.inPanel = ids && !ids->isEmpty();
    return status;
}

std::optional<QList<int>> XfcePanel::ourIds() {
    const auto listing =
        run_(xfconfQuery, {QStringLiteral("-c"), QString::fromLatin1(channel), QStringLiteral("-p"),
                           QStringLiteral("/plugins"), QStringLiteral("-l"), QStringLiteral("-v")});
    if (!listing) return std::nullopt;
    return pluginIds(*listing);
}

bool XfcePanel::add() {
    return run_(QStringLiteral("xfce4-panel"),
                {QStringLiteral("--add=") + QString::fromLatin1(pluginName)})
        .has_value();
}

bool XfcePanel::remove() {
    const auto ids = ourIds();
    if (!ids) return false;
    // Nothing to take off counts as success, without touching the settings or the running panel.
    if (ids->isEmpty()) return true;
    const QString ch = QString::fromLatin1(channel);
    const auto panels = intArray(run_(xfconfQuery, {QStringLiteral("-c"), ch, QStringLiteral("-p"),
                                                    QStringLiteral("/panels")})
                                     .value_or(QString()));
    // Up to here nothing has been changed, so this failure leaves the panel's settings intact.
    if (!panels) return false;
    bool ok = true;
    for (const int panel : *panels) {
        const QString property = QStringLiteral("/panels/panel-%1/plugin-ids").arg(panel);
        const auto items =
            intArray(run_(xfconfQuery, {QStringLiteral("-c"), ch, QStringLiteral("-p"), property})
                         .value_or(QString()));
        // A panel whose item list cannot be read is skipped and does not make the removal fail.
        if (!items) continue;
        QStringList arguments{QStringLiteral("-c"), ch, QStringLiteral("-p"), property};
        int kept = 0;
        // Rebuilds the list without the plugin, in the same order. With items {1, 7, 3} and id 7
        // the arguments gain "-t int -s 1 -t int -s 3" and `kept` is 2.
        for (const int item : *items) {
            if (ids->contains(item)) continue;
            arguments << QStringLiteral("-t") << QStringLiteral("int") << QStringLiteral("-s")
                      << QString::number(item);
            ++kept;
        }
        // This panel did not hold the plugin, so its list is not rewritten.
        if (kept == items->size()) continue;
        // With no items left there is no value to set, so the property is reset instead.
        if (kept == 0)
            arguments = {QStringLiteral("-c"), ch, QStringLiteral("-p"), property,
                         QStringLiteral("-r")};
        else
            arguments.insert(4, QStringLiteral("-a"));
        // The program runs before `ok` is looked at, so an earlier failure is remembered but does
        // not stop the remaining steps.
        ok = run_(xfconfQuery, arguments).has_value() && ok;
    }
    // The item lists were written first, so they no longer name these ids when their settings go;
    // -R also removes the properties below each one.
    for (const int id : *ids) {
        ok = run_(xfconfQuery, {QStringLiteral("-c"), ch, QStringLiteral("-p"),
                                QStringLiteral("/plugins/plugin-%1").arg(id), QStringLiteral("-r"),
                                QStringLiteral("-R")})
                 .has_value() &&
             ok;
    }
    // The running panel drops the item at once when its plugin takes itself out; a panel whose
    // plugin does not answer (an older one) reads its item lists again when it restarts.
    const QString event =
        QStringLiteral("--plugin-event=%1:remove").arg(QString::fromLatin1(pluginName));
    // Reaching the running plugin does not hide an earlier failure: `ok` still decides the result.
    if (run_(QStringLiteral("xfce4-panel"), {event})) return ok;
    return run_(QStringLiteral("xfce4-panel"), {QStringLiteral("--restart")}).has_value() && ok;
}

bool XfcePanelPresence::available() {
    const XfcePanelStatus status = panel_.status();
    return status.panel && status.installed;
}

bool XfcePanelPresence::isShown() {
    return panel_.status().inPanel;
}

PanelPresence::Change XfcePanelPresence::setShown(bool shown) {
    // Off takes off whatever is there (nothing, when the settings cannot be read, fails).
    if (shown && isShown()) return {true, QString()};
    // Reached for "on" only when no item is there yet, since each add() asks the panel for another
    // one.
    if (shown ? panel_.add() : panel_.remove()) return {true, QString()};
    return {false, shown ? QStringLiteral("Не удалось добавить Zorvik на панель XFCE.")
                         : QStringLiteral("Не удалось убрать Zorvik с панели XFCE.")};
}

bool isXfceSession(const QString& currentDesktop) {
    // Compares whole entries, ignoring case: "GNOME:xfce" matches, "XFCE4" does not, and an empty
    // string gives false.
    for (const QString& name : currentDesktop.split(u':'))
        if (name.compare(QLatin1String("XFCE"), Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace zorvik
