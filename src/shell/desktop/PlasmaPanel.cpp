/*
 * Drives Plasma's panels by building small JavaScript programs, having plasmashell run them over
 * D-Bus and reading the answer from the text they print. The count, add and remove scripts all
 * finish by printing zorvik-widgets:N, the number of our widgets now in the panels, so one parser
 * serves them all and success is judged by the outcome. Nothing is cached: PlasmaPanel asks its
 * PlasmaWidgets afresh on every call, and a call that runs a script blocks until Plasma answers or
 * the time limit passes.
 */
#include "shell/desktop/PlasmaPanel.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

namespace zorvik {

namespace {

const QString shellService = QStringLiteral("org.kde.plasmashell");

// The scripts' common head: our widget's id and the panels that hold it.
QString head() {
    // The scripts below rely on both names defined here: ours(p) for counting and removing, and id
    // again where the add script creates the widget.
    return QStringLiteral("var id = %1;\n")
               .arg(PlasmaWidgets::scriptString(QLatin1String(PlasmaWidgets::id))) +
           QStringLiteral("var ours = function (p) { return p.widgets(id); };\n");
}

}  // namespace

PlasmaWidgets::PlasmaWidgets(QDBusConnection bus, Evaluate evaluate)
    : bus_(std::move(bus)), evaluate_(std::move(evaluate)) {
    // An evaluator handed in is kept as it is. The default one captures this to reach bus_, so it
    // works only while this object stays alive at the same address.
    if (evaluate_) return;
    evaluate_ = [this](const QString& script) -> std::optional<QString> {
        auto call = QDBusMessage::createMethodCall(shellService, QStringLiteral("/PlasmaShell"),
                                                   QStringLiteral("org.kde.PlasmaShell"),
                                                   QStringLiteral("evaluateScript"));
        call << script;
        // Asking must not launch plasmashell in a session where it is not running.
        call.setAutoStartService(false);
        // Blocks the calling thread for up to 10000 ms.
        const QDBusMessage reply = bus_.call(call, QDBus::Block, 10000);
        // An error or a timeout comes back as a message of another type. The size check must
        // precede front(), which needs an argument to be there.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
            return std::nullopt;
        return reply.arguments().front().toString();
    };
}

bool PlasmaWidgets::inSession() {
    // The variable is a colon-separated list, so "ubuntu:KDE" matches; whole items are compared,
    // so "KDEish" does not.
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP")
        .split(QLatin1Char(':'), Qt::SkipEmptyParts)
        .contains(QStringLiteral("KDE"), Qt::CaseInsensitive);
}

QString PlasmaWidgets::scriptString(const QString& text) {
    QString literal = QStringLiteral("\"");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\')
            literal += QLatin1Char('\\') + c;
        else if (u >= 0x20 && u < 0x7f)
            literal += c;
        else
            literal += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
    }
    return literal + QLatin1Char('"');
}

QString PlasmaWidgets::countScript() {
    return head() + QStringLiteral(
                        "var n = 0;\n"
                        "panels().forEach(function (p) { n += ours(p).length; });\n"
                        "print('zorvik-widgets:' + n);\n");
}

// Beside the tray: Plasma's panel puts a widget added at a place before the one there.
QString PlasmaWidgets::addScript() {
    // Adds only when no panel holds ours, so running it twice leaves one widget. The count is
    // taken again after adding, so the printed number shows what Plasma really did; with no panel
    // at all it prints 0.
    return head() + QStringLiteral(
                        "var target = null, tray = null;\n"
                        "panels().forEach(function (p) {\n"
                        "  var found = p.widgets('org.kde.plasma.systemtray');\n"
                        "  if (!target && found.length) { target = p; tray = found[0]; }\n"
                        "});\n"
                        "if (!target && panels().length) target = panels()[0];\n"
                        "var n = 0;\n"
                        "panels().forEach(function (p) { n += ours(p).length; });\n"
                        "if (target && n === 0) {\n"
                        "  if (tray) {\n"
                        "    var g = tray.geometry;\n"
                        "    target.addWidget(id, g.x, g.y, g.width, g.height);\n"
                        "  } else {\n"
                        "    target.addWidget(id);\n"
                        "  }\n"
                        "}\n"
                        "n = 0;\n"
                        "panels().forEach(function (p) { n += ours(p).length; });\n"
                        "print('zorvik-widgets:' + n);\n");
}

QString PlasmaWidgets::removeScript() {
    return head() + QStringLiteral(
                        "panels().forEach(function (p) {\n"
                        "  ours(p).forEach(function (w) { w.remove(); });\n"
                        "});\n"
                        "var n = 0;\n"
                        "panels().forEach(function (p) { n += ours(p).length; });\n"
                        "print('zorvik-widgets:' + n);\n");
}

bool PlasmaWidgets::forSession(const QByteArray& metadata, const QString& sessionVersion) {
    // Broken JSON gives an empty object and thus no string here, so the answer is false. The value
    // must be the string "6", not the number 6, to match a session version of 6.
    const QJsonValue plasma =
        QJsonDocument::fromJson(metadata).object().value(QLatin1String("X-Zorvik-Plasma"));
    return plasma.isString() && !sessionVersion.isEmpty() && plasma.toString() == sessionVersion;
}

std::optional<int> PlasmaWidgets::parseCount(const QString& printed) {
    // Multiline, so the marker is found among other printed lines. At most four digits are
    // accepted, which keeps toInt() in range: 12345 is no match rather than a cut number.
    static const QRegularExpression line(QStringLiteral("^zorvik-widgets:([0-9]{1,4})$"),
                                         QRegularExpression::MultilineOption);
    const auto match = line.match(printed);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toInt();
}

std::optional<int> PlasmaWidgets::count() {
    const auto printed = evaluate_(countScript());
    return printed ? parseCount(*printed) : std::nullopt;
}

PlasmaWidgetStatus PlasmaWidgets::status() {
    PlasmaWidgetStatus status;
    status.session = inSession();
    // The checks run from cheap to costly, and each early return leaves the later fields false.
    if (!status.session) return status;
    status.plasma = bus_.interface() && bus_.interface()->isServiceRegistered(shellService).value();
    QFile metadata(QStandardPaths::locate(
        QStandardPaths::GenericDataLocation,
        QStringLiteral("plasma/plasmoids/%1/metadata.json").arg(QLatin1String(id))));
    // locate() gives an empty name when the package is absent. Only the first 64 KiB are read;
    // JSON cut off there does not parse and counts as not installed.
    status.installed =
        !metadata.fileName().isEmpty() && metadata.open(QIODevice::ReadOnly) &&
        forSession(metadata.read(64 * 1024), qEnvironmentVariable("KDE_SESSION_VERSION"));
    if (!status.plasma || !status.installed) return status;
    const auto n = count();
    status.readable = n.has_value();
    status.inPanel = n.value_or(0) > 0;
    return status;
}

bool PlasmaWidgets::add() {
    const auto printed = evaluate_(addScript());
    const auto n = printed ? parseCount(*printed) : std::nullopt;
    // Also true when the widget was there already; no answer counts as 0 and so as failure.
    return n.value_or(0) > 0;
}

bool PlasmaWidgets::remove() {
    const auto printed = evaluate_(removeScript());
    // An unreadable answer is not equal to 0, so only a reported zero is success, including when
    // there was nothing to remove.
    return printed && parseCount(*printed) == 0;
}

bool PlasmaPanel::available() {
    const PlasmaWidgetStatus now = widgets_.status();
    // inPanel is left out on purpose: the switch must also be offered while the widget is absent.
    return now.session && now.plasma && now.installed && now.readable;
}

bool PlasmaPanel::isShown() {
    return widgets_.status().inPanel;
}

PanelPresence::Change PlasmaPanel::setShown(bool shown) {
    if (shown ? widgets_.add() : widgets_.remove()) return {true, {}};
    return {false, shown ? QStringLiteral("Не удалось добавить Zorvik на панель Plasma.")
                         : QStringLiteral("Не удалось убрать Zorvik с панели Plasma.")};
}

QString PlasmaPanel::switchText() const {
    return QStringLiteral("Показывать на панели");
}

QString PlasmaPanel::explanation() const {
    return QStringLiteral(
        "Загрузка будет видна прямо на панели Plasma, в её шрифте и с цветами Zorvik.");
}

}  // namespace zorvik
