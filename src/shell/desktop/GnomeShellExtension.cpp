/*
 * Switches Zorvik's GNOME Shell extension on and off and reports its state. Two ways lead there:
 * blocking D-Bus calls for an extension the running shell knows, and the `gsettings` lists
 * enabled-extensions and disabled-extensions for one that is installed but not yet known to it.
 * enable and disable first take a fresh status, whose `known` field picks the way. GnomeTopBar
 * turns the outcome into a switch state and a Russian message.
 */
#include "shell/desktop/GnomeShellExtension.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>

namespace zorvik {

namespace {

const QString shellService = QStringLiteral("org.gnome.Shell");
const QString shellPath = QStringLiteral("/org/gnome/Shell");
const QString extensionsInterface = QStringLiteral("org.gnome.Shell.Extensions");
// The limit holds for each call: status makes up to two and enable or disable may add a third, so
// a slow shell can hold the calling thread for about 4.5 s in these calls.
constexpr int callTimeout = 1500;  // ms

QDBusMessage extensionsCall(const QString& method) {
    return QDBusMessage::createMethodCall(shellService, shellPath, extensionsInterface, method);
}

bool installed() {
    return !QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                   QStringLiteral("gnome-shell/extensions/%1/metadata.json")
                                       .arg(QLatin1String(GnomeShellExtension::uuid)))
                .isEmpty();
}

const QString schema = QStringLiteral("org.gnome.shell");

}  // namespace

// Splitting at commas is enough here because the character check below lets no comma or quote into
// an id. One odd item refuses the whole list: list() writes back what was read, and a skipped item
// would be lost from the user's settings.
std::optional<QStringList> GnomeShellExtension::parseStringList(const QString& text) {
    const QString list = text.trimmed();
    if (list == QLatin1String("@as []")) return QStringList();
    if (!list.startsWith(QLatin1Char('[')) || !list.endsWith(QLatin1Char(']'))) return std::nullopt;
    const QString inside = list.mid(1, list.size() - 2).trimmed();
    QStringList items;
    if (inside.isEmpty()) return items;
    for (const QString& part : inside.split(QLatin1Char(','))) {
        const QString item = part.trimmed();
        if (item.size() < 2 || !item.startsWith(QLatin1Char('\'')) ||
            !item.endsWith(QLatin1Char('\'')))
            return std::nullopt;
        const QString id = item.mid(1, item.size() - 2);
        // Extension ids are "name@domain": letters, digits, and . _ - @ only.
        for (const QChar c : id) {
            // isLetterOrNumber also accepts letters of other alphabets, hence the limit to codes
            // below 128.
            if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') &&
                c != QLatin1Char('_') && c != QLatin1Char('-') && c != QLatin1Char('@'))
                return std::nullopt;
        }
        if (id.isEmpty()) return std::nullopt;
        items << id;
    }
    return items;
}

// Escapes nothing, so an item must hold no quote or backslash; those that came through
// parseStringList hold none.
QString GnomeShellExtension::stringListText(const QStringList& items) {
    QStringList quoted;
    for (const QString& item : items) quoted << QLatin1Char('\'') + item + QLatin1Char('\'');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

std::optional<QStringList> GnomeShellExtension::readList(const char* key) {
    const auto text = run_(QStringLiteral("gsettings"),
                           {QStringLiteral("get"), schema, QString::fromLatin1(key)});
    if (!text) return std::nullopt;
    return parseStringList(*text);
}

bool GnomeShellExtension::writeList(const char* key, const QStringList& items) {
    return run_(QStringLiteral("gsettings"),
                {QStringLiteral("set"), schema, QString::fromLatin1(key), stringListText(items)})
        .has_value();
}

// Both lists are read before either is written, so an unreadable one leaves the settings
// untouched. Enabling with the id in the disabled list alone adds it to the first list, removes it
// from the second and writes both; a list that already fits is not written.
bool GnomeShellExtension::list(bool enabled) {
    const QString id = QString::fromLatin1(uuid);
    auto on = readList("enabled-extensions");
    auto off = readList("disabled-extensions");
    if (!on || !off) return false;
    // removeAll does the removal here and its count tells whether the list changed; append waits
    // until below.
    const bool onChanged = enabled ? !on->contains(id) : on->removeAll(id) > 0;
    const bool offChanged = enabled ? off->removeAll(id) > 0 : !off->contains(id);
    if (enabled && onChanged) on->append(id);
    if (!enabled && offChanged) off->append(id);
    return (!onChanged || writeList("enabled-extensions", *on)) &&
           (!offChanged || writeList("disabled-extensions", *off));
}

GnomeShellExtension::GnomeShellExtension(QDBusConnection bus, Run run)
    : bus_(std::move(bus)), run_(std::move(run)) {}

// Empty output is still a value, and writeList depends on that: `gsettings set` succeeds without
// printing anything. The arguments go to the program directly, with no command shell between, so
// the quotes in a list need no further quoting.
std::optional<QString> GnomeShellExtension::runProgram(const QString& program,
                                                       const QStringList& arguments) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return std::nullopt;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(path, arguments, QIODevice::ReadOnly);
    // False both when the program did not start and when it ran past 3 s; kill ends it in the
    // second case, and the short wait lets it finish before `process` is destroyed.
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

ShellExtensionStatus GnomeShellExtension::status() {
    ShellExtensionStatus status;
    if (!bus_.interface() || !bus_.interface()->isServiceRegistered(shellService).value())
        return status;
    QDBusMessage info = extensionsCall(QStringLiteral("GetExtensionInfo"));
    info << QString::fromLatin1(uuid);
    const QDBusReply<QVariantMap> reply = bus_.call(info, QDBus::Block, callTimeout);
    if (!reply.isValid()) return status;
    // Set only after the shell answered on its extensions interface; owning the bus name is not
    // enough.
    status.shell = true;
    QDBusMessage get = QDBusMessage::createMethodCall(
        shellService, shellPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << extensionsInterface << QStringLiteral("UserExtensionsEnabled");
    const QDBusReply<QDBusVariant> enabled = bus_.call(get, QDBus::Block, callTimeout);
    if (enabled.isValid()) status.userExtensionsEnabled = enabled.value().variant().toBool();
    const QVariantMap& fields = reply.value();
    // A reply without "state" means the running shell has not loaded the extension, so the files
    // on disk decide `installed`.
    status.known = fields.contains(QStringLiteral("state"));
    status.state = static_cast<int>(fields.value(QStringLiteral("state")).toDouble());
    status.installed = status.known || installed();
    if (!status.known && status.installed) {
        const auto on = readList("enabled-extensions");
        const auto off = readList("disabled-extensions");
        const QString id = QString::fromLatin1(uuid);
        // An id in both lists counts as off. An unreadable enabled list also gives false, while an
        // unreadable disabled one is ignored.
        status.listed = on && on->contains(id) && !(off && off->contains(id));
    }
    return status;
}

GnomeShellExtension::Result GnomeShellExtension::enable() {
    const ShellExtensionStatus now = status();
    if (!now.shell) return Result::failed;
    if (!now.installed) return Result::notInstalled;
    if (!now.userExtensionsEnabled) return Result::userExtensionsOff;
    // The running shell can't switch on what it doesn't know, so the id goes into the lists for
    // the next login.
    if (!now.known) return list(true) ? Result::afterNextLogin : Result::failed;
    QDBusMessage call = extensionsCall(QStringLiteral("EnableExtension"));
    call << QString::fromLatin1(uuid);
    const QDBusReply<bool> reply = bus_.call(call, QDBus::Block, callTimeout);
    return reply.isValid() && reply.value() ? Result::enabled : Result::failed;
}

bool GnomeShellExtension::disable() {
    const ShellExtensionStatus now = status();
    if (!now.shell) return false;
    if (!now.known) return list(false);
    QDBusMessage call = extensionsCall(QStringLiteral("DisableExtension"));
    call << QString::fromLatin1(uuid);
    const QDBusReply<bool> reply = bus_.call(call, QDBus::Block, callTimeout);
    return reply.isValid() && reply.value();
}

// The switch is offered even while user extensions are off as a whole; enable then returns
// userExtensionsOff, whose message says what to do.
bool GnomeTopBar::available() {
    const ShellExtensionStatus now = extension_.status();
    return now.shell && now.installed;
}

bool GnomeTopBar::isShown() {
    return extension_.status().shown();
}

QString GnomeTopBar::resultMessage(GnomeShellExtension::Result result) {
    switch (result) {
        case GnomeShellExtension::Result::enabled:
            return {};
        case GnomeShellExtension::Result::afterNextLogin:
            return QStringLiteral(
                "Загрузка появится в верхней панели после следующего входа в "
                "систему.");
        case GnomeShellExtension::Result::userExtensionsOff:
            return QStringLiteral(
                "Расширения GNOME выключены. Включите их в приложении "
                "«Расширения», и загрузка появится в верхней панели.");
        case GnomeShellExtension::Result::notInstalled:
            return QStringLiteral("Расширение Zorvik для GNOME не установлено.");
        case GnomeShellExtension::Result::failed:
            break;
    }
    return QStringLiteral("Не удалось включить расширение Zorvik в GNOME.");
}

PanelPresence::Change GnomeTopBar::setShown(bool shown) {
    if (!shown) {
        if (extension_.disable()) return {true, {}};
        return {false, QStringLiteral("Не удалось выключить расширение Zorvik в GNOME.")};
    }
    const auto result = extension_.enable();
    // afterNextLogin counts as done yet carries a message, so a caller gets true together with a
    // text to show.
    const bool done = result == GnomeShellExtension::Result::enabled ||
                      result == GnomeShellExtension::Result::afterNextLogin;
    return {done, resultMessage(result)};
}

}  // namespace zorvik
