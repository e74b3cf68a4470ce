#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

#include "shell/desktop/ServerCredentials.h"

namespace zorvik {

// Waits for a Secret Service prompt's Completed signal.
class SecretPromptWaiter final : public QObject {
    Q_OBJECT
  public:
    bool accepted() const { return accepted_; }
    const QVariant& result() const { return result_; }
  public slots:
    void completed(bool dismissed, const QDBusVariant& result);
  signals:
    void finished();

  private:
    bool accepted_ = false;
    QVariant result_;
};

// The desktop's keyring through the freedesktop Secret Service on the session bus
// (org.freedesktop.secrets: GNOME Keyring, KWallet from Frameworks 5.97, KeePassXC). It speaks
// the D-Bus API itself rather than through a keychain library: the bus is one Zorvik already
// uses, the few calls it needs are the same with every service, no package is added to the
// ones Zorvik depends on, and without a service it only has to see that no one answers.
//
// One item per server in the default collection, with the attributes {application: zorvik,
// server: <address without credentials>, kind: basic|token, user: <name>}; its secret is the
// password or the token. The session is "plain": the secret travels over the user's own
// session bus, which only the user's processes reach. A locked collection or item is unlocked
// through the service's prompt, waited for without blocking the event loop.
class SecretServiceKeyring final : public Keyring {
  public:
    static constexpr int callTimeoutMs = 5000;
    static constexpr int promptTimeoutMs = 120000;

    explicit SecretServiceKeyring(QDBusConnection bus);
    ~SecretServiceKeyring() override;

    Found find(const std::string& server, Credentials& out) override;
    bool store(const std::string& server, const Credentials& credentials) override;
    bool forget(const std::string& server) override;

  private:
    bool openSession();
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments);
    // Unlocks `objects` (through the service's prompt where it asks for one).
    bool unlock(const QList<QDBusObjectPath>& objects);
    // Waits for the prompt's answer; its result, where the prompt gives one, in `result`.
    bool waitForPrompt(const QDBusObjectPath& prompt, QVariant* result = nullptr);
    // The default collection's path; made when there is none yet. Empty when refused.
    QString defaultCollectionPath();
    // The items kept for `server`: false when the service could not be asked.
    bool search(const std::string& server, QList<QDBusObjectPath>& unlocked,
                QList<QDBusObjectPath>& locked);

    QDBusConnection bus_;
    QDBusObjectPath session_;
    bool sessionOpen_ = false;
};

}  // namespace zorvik
