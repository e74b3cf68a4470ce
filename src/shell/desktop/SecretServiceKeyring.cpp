#include "shell/desktop/SecretServiceKeyring.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QEventLoop>
#include <QMap>
#include <QTimer>

namespace zorvik {

namespace {

const QString service = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString collectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString itemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString promptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");

using Attributes = QMap<QString, QString>;

// (oayays): a secret as the service hands it over.
struct Secret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

}  // namespace

}  // namespace zorvik

Q_DECLARE_METATYPE(zorvik::Secret)

namespace zorvik {

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const Secret& secret) {
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Secret& secret) {
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

void registerTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<Secret>();
        qDBusRegisterMetaType<Attributes>();
        return true;
    }();
    (void)registered;
}

Attributes serverAttributes(const std::string& server) {
    return {{QStringLiteral("application"), QStringLiteral("zorvik")},
            {QStringLiteral("server"), QString::fromStdString(server)}};
}

QList<QDBusObjectPath> pathsOf(const QVariant& value) {
    QList<QDBusObjectPath> paths;
    if (value.canConvert<QDBusArgument>()) value.value<QDBusArgument>() >> paths;
    return paths;
}

// An object path that names an object ("/" names none: no prompt, no item, no alias).
bool isObject(const QDBusObjectPath& path) {
    return !path.path().isEmpty() && path.path() != QLatin1String("/");
}

}  // namespace

SecretServiceKeyring::SecretServiceKeyring(QDBusConnection bus) : bus_(std::move(bus)) {
    registerTypes();
}

SecretServiceKeyring::~SecretServiceKeyring() {
    if (sessionOpen_) {
        bus_.call(QDBusMessage::createMethodCall(service, session_.path(),
                                                 QStringLiteral("org.freedesktop.Secret.Session"),
                                                 QStringLiteral("Close")),
                  QDBus::Block, callTimeoutMs);
    }
}

QDBusMessage SecretServiceKeyring::call(const QString& path, const QString& interface,
                                        const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Waiting without dispatching: nothing else runs meanwhile, bounded by the timeout.
    return bus_.call(message, QDBus::Block, callTimeoutMs);
}

bool SecretServiceKeyring::openSession() {
    if (sessionOpen_) return true;
    if (!bus_.isConnected()) return false;
    const QDBusMessage reply =
        call(servicePath, serviceInterface, QStringLiteral("OpenSession"),
             {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return false;
    session_ = reply.arguments().at(1).value<QDBusObjectPath>();
    sessionOpen_ = isObject(session_);
    return sessionOpen_;
}

void SecretPromptWaiter::completed(bool dismissed, const QDBusVariant& result) {
    accepted_ = !dismissed;
    result_ = result.variant();
    emit finished();
}

bool SecretServiceKeyring::waitForPrompt(const QDBusObjectPath& prompt, QVariant* result) {
    SecretPromptWaiter waiter;
    QEventLoop loop;
    QObject::connect(&waiter, &SecretPromptWaiter::finished, &loop, &QEventLoop::quit);
    if (!bus_.connect(service, prompt.path(), promptInterface, QStringLiteral("Completed"), &waiter,
                      SLOT(completed(bool, QDBusVariant))))
        return false;
    // The service shows its own dialog; no window of ours to attach it to.
    const QDBusMessage started =
        call(prompt.path(), promptInterface, QStringLiteral("Prompt"), {QString()});
    if (started.type() != QDBusMessage::ReplyMessage) return false;
    QTimer::singleShot(promptTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    bus_.disconnect(service, prompt.path(), promptInterface, QStringLiteral("Completed"), &waiter,
                    SLOT(completed(bool, QDBusVariant)));
    if (result) *result = waiter.result();
    return waiter.accepted();
}

QString SecretServiceKeyring::defaultCollectionPath() {
    QDBusMessage reply = call(servicePath, serviceInterface, QStringLiteral("ReadAlias"),
                              {QStringLiteral("default")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return {};
    const auto alias = reply.arguments().at(0).value<QDBusObjectPath>();
    if (isObject(alias)) return alias.path();
    // No default collection yet (a KWallet without a wallet, a keyring without its login
    // collection): one is made under the alias, through the service's prompt.
    QVariantMap properties;
    properties.insert(QStringLiteral("org.freedesktop.Secret.Collection.Label"),
                      QStringLiteral("Login"));
    reply = call(servicePath, serviceInterface, QStringLiteral("CreateCollection"),
                 {properties, QStringLiteral("default")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return {};
    const auto made = reply.arguments().at(0).value<QDBusObjectPath>();
    if (isObject(made)) return made.path();
    QVariant result;
    const auto prompt = reply.arguments().at(1).value<QDBusObjectPath>();
    if (!isObject(prompt) || !waitForPrompt(prompt, &result)) return {};
    const auto path = result.value<QDBusObjectPath>();
    return isObject(path) ? path.path() : QString();
}

bool SecretServiceKeyring::unlock(const QList<QDBusObjectPath>& objects) {
    const QDBusMessage reply = call(servicePath, serviceInterface, QStringLiteral("Unlock"),
                                    {QVariant::fromValue(objects)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return false;
    const auto prompt = reply.arguments().at(1).value<QDBusObjectPath>();
    return !isObject(prompt) || waitForPrompt(prompt);
}

bool SecretServiceKeyring::search(const std::string& server, QList<QDBusObjectPath>& unlocked,
                                  QList<QDBusObjectPath>& locked) {
    if (!openSession()) return false;
    const QDBusMessage reply = call(servicePath, serviceInterface, QStringLiteral("SearchItems"),
                                    {QVariant::fromValue(serverAttributes(server))});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return false;
    unlocked = pathsOf(reply.arguments().at(0));
    locked = pathsOf(reply.arguments().at(1));
    return true;
}

Keyring::Found SecretServiceKeyring::find(const std::string& server, Credentials& out) {
    QList<QDBusObjectPath> unlocked, locked;
    if (!search(server, unlocked, locked)) return Found::unavailable;
    if (unlocked.isEmpty() && !locked.isEmpty()) {
        if (!unlock({locked.first()})) return Found::unavailable;
        unlocked = {locked.first()};
    }
    if (unlocked.isEmpty()) return Found::absent;
    const QString item = unlocked.first().path();

    QDBusMessage reply =
        call(item, itemInterface, QStringLiteral("GetSecret"), {QVariant::fromValue(session_)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return Found::unavailable;
    Secret secret;
    reply.arguments().at(0).value<QDBusArgument>() >> secret;

    reply = call(item, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                 {itemInterface, QStringLiteral("Attributes")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return Found::unavailable;
    Attributes attributes;
    reply.arguments().at(0).value<QDBusVariant>().variant().value<QDBusArgument>() >> attributes;

    Credentials kept;
    if (attributes.value(QStringLiteral("kind")) == QLatin1String("token")) {
        kept.token = secret.value.toStdString();
    } else {
        kept.user = attributes.value(QStringLiteral("user")).toStdString();
        kept.password = secret.value.toStdString();
    }
    secret.value.fill('\0');
    out = std::move(kept);
    return Found::stored;
}

bool SecretServiceKeyring::store(const std::string& server, const Credentials& credentials) {
    // One item per server: what was kept for it before goes first (its user may differ, and
    // with it the attributes that "replace" would match).
    if (!forget(server)) return false;
    const QString collection = defaultCollectionPath();
    if (collection.isEmpty() || !unlock({QDBusObjectPath(collection)})) return false;

    Attributes attributes = serverAttributes(server);
    const bool token = !credentials.token.empty();
    attributes.insert(QStringLiteral("kind"),
                      token ? QStringLiteral("token") : QStringLiteral("basic"));
    if (!token) attributes.insert(QStringLiteral("user"), QString::fromStdString(credentials.user));
    QVariantMap properties;
    properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Label"),
                      QStringLiteral("Zorvik: ") + QString::fromStdString(server));
    properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Attributes"),
                      QVariant::fromValue(attributes));
    Secret secret{session_,
                  {},
                  QByteArray::fromStdString(token ? credentials.token : credentials.password),
                  QStringLiteral("text/plain")};
    const QDBusMessage reply = call(collection, collectionInterface, QStringLiteral("CreateItem"),
                                    {properties, QVariant::fromValue(secret), true});
    secret.value.fill('\0');
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return false;
    const auto prompt = reply.arguments().at(1).value<QDBusObjectPath>();
    return !isObject(prompt) || waitForPrompt(prompt);
}

bool SecretServiceKeyring::forget(const std::string& server) {
    QList<QDBusObjectPath> unlocked, locked;
    if (!search(server, unlocked, locked)) return false;
    if (!locked.isEmpty() && !unlock(locked)) return false;
    for (const auto& item : unlocked + locked) {
        const QDBusMessage reply = call(item.path(), itemInterface, QStringLiteral("Delete"), {});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
            return false;
        const auto prompt = reply.arguments().at(0).value<QDBusObjectPath>();
        if (isObject(prompt) && !waitForPrompt(prompt)) return false;
    }
    return true;
}

}  // namespace zorvik
