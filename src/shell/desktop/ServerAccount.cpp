/*
 * Connects a server's credentials to the terminal, the settings window, the HTTP client and the
 * autostart entry. At start the terminal path resolves them against the keyring and reports the
 * outcome; later the account object takes over that result and changes it on request. Its state,
 * address and raw URL together decide which URL the autostart entry gets, so each operation
 * updates them before it refreshes the entry.
 */
#include "shell/desktop/ServerAccount.h"

#include <unistd.h>

#include <QUrl>
#include <cstdio>
#include <exception>
#include <iostream>

#include "shell/desktop/LaunchAtLogin.h"

namespace zorvik {

void useCredentials(PrometheusClient& client, const Credentials& credentials) {
    client.setCredentials(QString::fromStdString(credentials.user),
                          QString::fromStdString(credentials.password),
                          QByteArray::fromStdString(credentials.token));
}

ResolvedCredentials credentialsFromTerminal(const std::string& url, Keyring& keyring) {
    const std::string token = PrometheusClient::tokenFromEnvironment().toStdString();
    // A script's Zorvik is never held up by a question nobody sees.
    const bool canAsk = ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1;
    // End of input leaves the answer empty, which counts as no.
    auto ask = [](const std::string& address) {
        std::fputs(("Сохранить пароль для " + address +
                    " в связке ключей, чтобы дальше указывать адрес без него? [д/Н] ")
                       .c_str(),
                   stderr);
        std::fflush(stderr);
        std::string answer;
        std::getline(std::cin, answer);
        return answersYes(answer);
    };
    ResolvedCredentials resolved =
        resolveCredentials(url, token, keyring, canAsk ? std::function(ask) : nullptr);
    std::string note;
    // Only credentials in the URL lead to this note, since a token from the environment does not
    // show up in what splitServerUrl gives back. A notStored result prints nothing here.
    if (resolved.state == CredentialsState::inKeyring && canAsk &&
        !splitServerUrl(url).given.empty()) {
        note = "Пароль хранится в связке ключей: дальше достаточно адреса " + resolved.address;
    } else if (resolved.state == CredentialsState::noKeyring ||
               resolved.state == CredentialsState::refused) {
        note = credentialsNote(resolved.state);
    }
    if (!note.empty()) std::fputs(("zorvik: " + note + "\n").c_str(), stderr);
    return resolved;
}

ServerAccount::ServerAccount(Keyring& keyring, PrometheusClient& client, std::string url,
                             ResolvedCredentials resolved, std::string entryName,
                             EntryArguments entryArguments)
    : keyring_(keyring),
      client_(client),
      url_(std::move(url)),
      resolved_(std::move(resolved)),
      entryName_(std::move(entryName)),
      entryArguments_(std::move(entryArguments)) {
    // Reads url_ and resolved_ through autostartUrl(), so both must be initialised by now;
    // entryArguments_ must hold a callable.
    LaunchAtLogin::useEntry(entryName_, entryArguments_(autostartUrl()));
}

std::string ServerAccount::account() {
    return shownAccount(resolved_.credentials);
}

std::string ServerAccount::note() {
    return credentialsNote(resolved_.state);
}

bool ServerAccount::canStore() {
    return resolved_.state == CredentialsState::notStored ||
           resolved_.state == CredentialsState::refused;
}

bool ServerAccount::hasAccount() {
    return !resolved_.credentials.empty();
}

bool ServerAccount::store() {
    if (!keyring_.store(resolved_.address, resolved_.credentials)) {
        resolved_.state = CredentialsState::refused;
        return false;
    }
    // Set before updateEntry(), because autostartUrl() switches to the bare address only in this
    // state.
    resolved_.state = CredentialsState::inKeyring;
    updateEntry();
    return true;
}

bool ServerAccount::change(const std::string& user, const std::string& password) {
    // The empty third field drops any token, which would otherwise win over the new user and
    // password.
    resolved_.credentials = Credentials{user, password, {}};
    useCredentials(client_, resolved_.credentials);
    // The URL as given carries the old credentials no more: the new ones, for an entry that
    // must hold them itself.
    QUrl given(QString::fromStdString(resolved_.address));
    given.setUserName(QString::fromStdString(user));
    given.setPassword(QString::fromStdString(password));
    // Full encoding keeps reserved characters from breaking the URL: a password "p@ss" is written
    // as "p%40ss".
    url_ = given.toString(QUrl::FullyEncoded).toStdString();
    Credentials kept;
    // Asked only to learn whether a keyring answers; what it finds in `kept` is not used. Without
    // one the change still succeeds, as the client already has the new credentials.
    if (keyring_.find(resolved_.address, kept) == Keyring::Found::unavailable) {
        resolved_.state = CredentialsState::noKeyring;
        updateEntry();
        return true;
    }
    return store();
}

bool ServerAccount::forget() {
    // The keyring goes first: if it refuses, the client, the state and the entry stay as they
    // were.
    if (!keyring_.forget(resolved_.address)) return false;
    resolved_.credentials = {};
    resolved_.state = CredentialsState::none;
    // With state none autostartUrl() returns url_, so the old URL with its credentials has to go
    // before the entry is refreshed.
    url_ = resolved_.address;
    useCredentials(client_, resolved_.credentials);
    updateEntry();
    return true;
}

void ServerAccount::updateEntry() {
    LaunchAtLogin::useEntry(entryName_, entryArguments_(autostartUrl()));
    if (!LaunchAtLogin::isEnabled()) return;
    try {
        LaunchAtLogin::set(true);
    } catch (const std::exception&) {
        // The entry stays as it was; the launch-at-login box shows its state as before.
    }
}

}  // namespace zorvik
