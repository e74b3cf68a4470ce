/*
 * Adds Zorvik's entry to Cinnamon's list of panel applets, takes it out again and tells whether it
 * is there, and offers this as a switch with Russian texts. `gsettings`, run through run_, reads
 * and writes the list: parseEntries turns its output into strings, the static functions change a
 * copy, and entriesText makes the text that replaces the whole list. When the list can't be read,
 * add and remove stop before any write, since a guessed list would drop the user's other applets.
 */
#include "shell/desktop/CinnamonPanel.h"

#include <QDBusConnectionInterface>
#include <QStandardPaths>
#include <algorithm>

namespace zorvik {

namespace {

const QString schema = QStringLiteral("org.cinnamon");
const QString appletsKey = QStringLiteral("enabled-applets");
const QString nextIdKey = QStringLiteral("next-applet-id");

// An entry's fields: panel, place, order, uuid ("!" before it: a vertical panel's override),
// instance id, overrides.
QStringList fields(const QString& entry) {
    return entry.split(QLatin1Char(':'));
}

bool isOurs(const QString& entry) {
    const QStringList parts = fields(entry);
    return parts.size() >= 4 &&
           QString(parts[3]).remove(QLatin1Char('!')) == QLatin1String(CinnamonApplets::uuid);
}

}  // namespace

CinnamonApplets::CinnamonApplets(QDBusConnection bus, Run run)
    : bus_(std::move(bus)), run_(std::move(run)) {}

// Scans character by character instead of splitting at commas, since a quoted entry may itself
// hold a comma or an escaped quote. `end` is the place of the closing bracket.
std::optional<QStringList> CinnamonApplets::parseEntries(const QString& text) {
    const QString list = text.trimmed();
    if (list == QLatin1String("@as []")) return QStringList();
    if (!list.startsWith(QLatin1Char('[')) || !list.endsWith(QLatin1Char(']'))) return std::nullopt;
    QStringList entries;
    qsizetype i = 1;
    const qsizetype end = list.size() - 1;
    auto skipSpaces = [&] {
        while (i < end && list[i].isSpace()) ++i;
    };
    skipSpaces();
    while (i < end) {
        const QChar quote = list[i];
        if (quote != QLatin1Char('\'') && quote != QLatin1Char('"')) return std::nullopt;
        QString entry;
        for (++i;; ++i) {
            if (i >= end) return std::nullopt;
            if (list[i] == quote) break;
            // Steps over the backslash and takes the next character as it stands, so an escaped
            // quote does not end the entry.
            if (list[i] == QLatin1Char('\\')) {
                if (++i >= end) return std::nullopt;
            } else if (list[i].category() == QChar::Other_Control) {
                return std::nullopt;
            }
            entry += list[i];
        }
        entries << entry;
        ++i;
        skipSpaces();
        if (i == end) break;
        if (list[i] != QLatin1Char(',')) return std::nullopt;
        ++i;
        skipSpaces();
        // A comma must be followed by another entry: "['a',]" is refused here.
        if (i == end) return std::nullopt;
    }
    return entries;
}

// Backslashes are doubled before quotes are escaped; the other way round, the backslash put before
// a quote would be doubled as well and the quote would end the string early. The entry a'b becomes
// 'a\'b', which parseEntries reads back as a'b.
QString CinnamonApplets::entriesText(const QStringList& entries) {
    QStringList quoted;
    for (QString entry : entries) {
        entry.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        entry.replace(QLatin1Char('\''), QStringLiteral("\\'"));
        quoted << QLatin1Char('\'') + entry + QLatin1Char('\'');
    }
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

bool CinnamonApplets::holdsApplet(const QStringList& entries) {
    return std::any_of(entries.begin(), entries.end(), isOurs);
}

QStringList CinnamonApplets::withApplet(QStringList entries, int id) {
    if (holdsApplet(entries)) return entries;
    QString panel = QStringLiteral("panel1"), place = QStringLiteral("right"),
            order = QStringLiteral("0");
    for (const char* tray : {"systray@cinnamon.org", "xapp-status@cinnamon.org"}) {
        const auto found = std::find_if(entries.begin(), entries.end(), [tray](const QString& e) {
            const QStringList parts = fields(e);
            return parts.size() >= 4 && parts[3] == QLatin1String(tray);
        });
        if (found == entries.end()) continue;
        const QStringList parts = fields(*found);
        panel = parts[0];
        place = parts[1];
        order = parts[2];
        break;
    }
    entries << QStringList{panel, place, order, QString::fromLatin1(uuid), QString::number(id)}
                   .join(QLatin1Char(':'));
    return entries;
}

QStringList CinnamonApplets::withoutApplet(QStringList entries) {
    entries.removeIf(isOurs);
    return entries;
}

// With `next` 7 and the ids 3 and 9 in the list the result is 10: 3 is below 7, and 9 pushes the
// id past itself. An entry whose fifth field is absent or not a number is passed over; a missing
// or negative `next` counts as 0.
int CinnamonApplets::newInstanceId(const QStringList& entries, std::optional<int> next) {
    int id = std::max(next.value_or(0), 0);
    for (const QString& entry : entries) {
        const QStringList parts = fields(entry);
        bool ok = false;
        const int used = parts.size() >= 5 ? parts[4].toInt(&ok) : 0;
        if (ok && used >= id) id = used + 1;
    }
    return id;
}

std::optional<QStringList> CinnamonApplets::readEntries() {
    const auto text =
        run_(QStringLiteral("gsettings"), {QStringLiteral("get"), schema, appletsKey});
    if (!text) return std::nullopt;
    return parseEntries(*text);
}

bool CinnamonApplets::writeEntries(const QStringList& entries) {
    return run_(QStringLiteral("gsettings"),
                {QStringLiteral("set"), schema, appletsKey, entriesText(entries)})
        .has_value();
}

bool CinnamonApplets::inSession() {
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP")
        .split(QLatin1Char(':'), Qt::SkipEmptyParts)
        .contains(QStringLiteral("X-Cinnamon"));
}

CinnamonAppletStatus CinnamonApplets::status() {
    CinnamonAppletStatus status;
    status.session = inSession();
    status.cinnamon = bus_.interface() &&
                      bus_.interface()->isServiceRegistered(QStringLiteral("org.Cinnamon")).value();
    status.installed =
        !QStandardPaths::locate(
             QStandardPaths::GenericDataLocation,
             QStringLiteral("cinnamon/applets/%1/metadata.json").arg(QLatin1String(uuid)))
             .isEmpty();
    // Without a running Cinnamon session no `gsettings` process is started, and readable and
    // inPanel stay false.
    if (!status.session || !status.cinnamon) return status;
    const auto entries = readEntries();
    status.readable = entries.has_value();
    status.inPanel = entries && holdsApplet(*entries);
    return status;
}

bool CinnamonApplets::add() {
    const auto entries = readEntries();
    if (!entries) return false;
    if (holdsApplet(*entries)) return true;
    std::optional<int> next;
    if (const auto text =
            run_(QStringLiteral("gsettings"), {QStringLiteral("get"), schema, nextIdKey})) {
        bool ok = false;
        // Takes a bare "7" as well as a value printed with its type, "int32 7". For other text
        // `next` stays empty and the ids in the list decide.
        const int value = text->trimmed().remove(QStringLiteral("int32 ")).toInt(&ok);
        if (ok) next = value;
    }
    const int id = newInstanceId(*entries, next);
    // The id is taken before the entry that uses it appears, as Cinnamon itself does.
    run_(QStringLiteral("gsettings"),
         {QStringLiteral("set"), schema, nextIdKey, QString::number(id + 1)});
    return writeEntries(withApplet(*entries, id));
}

// An entry that is already gone counts as success without a write, just as add accepts one already
// there.
bool CinnamonApplets::remove() {
    const auto entries = readEntries();
    if (!entries) return false;
    if (!holdsApplet(*entries)) return true;
    return writeEntries(withoutApplet(*entries));
}

bool CinnamonPanel::available() {
    const CinnamonAppletStatus now = applets_.status();
    return now.session && now.cinnamon && now.installed && now.readable;
}

bool CinnamonPanel::isShown() {
    return applets_.status().inPanel;
}

// An unreadable list and a failed write both arrive as false, so they share one message.
PanelPresence::Change CinnamonPanel::setShown(bool shown) {
    if (shown ? applets_.add() : applets_.remove()) return {true, {}};
    return {false, shown ? QStringLiteral("Не удалось добавить Zorvik на панель Cinnamon.")
                         : QStringLiteral("Не удалось убрать Zorvik с панели Cinnamon.")};
}

QString CinnamonPanel::switchText() const {
    return QStringLiteral("Показывать на панели");
}

QString CinnamonPanel::explanation() const {
    return QStringLiteral(
        "Загрузка будет видна прямо на панели Cinnamon, в её шрифте и с цветами Zorvik.");
}

}  // namespace zorvik
