/*
 * Decides which credentials a server is asked with and what may be shown or written about them. A
 * URL is split into a bare address, which serves as the keyring key, and the credentials it held;
 * resolving then weighs those, a token and the kept ones, and records the outcome as a state. That
 * state later picks the autostart URL and the note to the user. Separately, the process's own
 * arguments are rewritten in place without credentials.
 */
#include "shell/desktop/ServerCredentials.h"

#include <QUrl>
#include <algorithm>
#include <cstring>
#include <vector>

#include "sampling/PrometheusQuery.h"

namespace zorvik {

ServerAddress splitServerUrl(const std::string& url) {
    QUrl parsed(QString::fromStdString(url));
    // A URL that Qt cannot parse yields no given credentials, only its text with them removed.
    if (!parsed.isValid()) return {prometheus::withoutCredentials(url), {}};
    ServerAddress out;
    out.given.user = parsed.userName(QUrl::FullyDecoded).toStdString();
    out.given.password = parsed.password(QUrl::FullyDecoded).toStdString();
    // The address as the client asks it: no credentials, query or fragment, no trailing "/".
    parsed.setUserInfo(QString());
    parsed.setQuery(QString());
    parsed.setFragment(QString());
    QString path = parsed.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    parsed.setPath(path);
    out.address = parsed.toString(QUrl::FullyEncoded).toStdString();
    return out;
}

ResolvedCredentials resolveCredentials(const std::string& url, const std::string& token,
                                       Keyring& keyring,
                                       const std::function<bool(const std::string&)>& mayStore) {
    const ServerAddress server = splitServerUrl(url);
    ResolvedCredentials out;
    out.address = server.address;
    Credentials given = server.given;
    // A token replaces the URL's user and password entirely, so the comparison with the kept
    // credentials below sees the token alone.
    if (!token.empty()) given = Credentials{{}, {}, token};
    out.credentials = given;

    Credentials kept;
    const Keyring::Found found = keyring.find(server.address, kept);
    if (found == Keyring::Found::unavailable) {
        // Without a keyring there is something to report only if credentials were given.
        out.state = given.empty() ? CredentialsState::none : CredentialsState::noKeyring;
        return out;
    }
    // With nothing given, the kept credentials are used; if none are kept either, the state stays
    // none.
    if (given.empty()) {
        if (found == Keyring::Found::stored) {
            out.credentials = kept;
            out.state = CredentialsState::inKeyring;
        }
        return out;
    }
    // Identical credentials are already kept, so the user is not asked again and nothing is
    // rewritten.
    if (found == Keyring::Found::stored && kept == given) {
        out.state = CredentialsState::inKeyring;
        return out;
    }
    // Declining leaves an older kept entry untouched, while the given credentials still serve this
    // run.
    if (!mayStore || !mayStore(server.address)) {
        out.state = CredentialsState::notStored;
        return out;
    }
    out.state = keyring.store(server.address, given) ? CredentialsState::inKeyring
                                                     : CredentialsState::refused;
    return out;
}

std::string autostartUrl(const std::string& url, const ResolvedCredentials& resolved) {
    return resolved.state == CredentialsState::inKeyring ? resolved.address : url;
}

std::string credentialsNote(CredentialsState state) {
    switch (state) {
        case CredentialsState::noKeyring:
            return "Пароль не сохранён: нет связки ключей";
        case CredentialsState::refused:
            return "Пароль не сохранён: связка ключей отказала";
        case CredentialsState::notStored:
            return "Пароль не сохранён в связке ключей";
        case CredentialsState::inKeyring:
            return "Пароль хранится в связке ключей";
        case CredentialsState::none:
            break;
    }
    return {};
}

std::string shownAccount(const Credentials& credentials) {
    if (!credentials.token.empty()) return "Токен доступа";
    if (!credentials.user.empty()) return "Пользователь " + credentials.user;
    return "Без учётной записи";
}

bool answersYes(const std::string& answer) {
    std::string word = answer;
    while (!word.empty() && (word.back() == '\n' || word.back() == '\r' || word.back() == ' '))
        word.pop_back();
    // For an empty word find_first_not_of gives npos; the minimum turns that into 0, so erase does
    // nothing.
    word.erase(0, std::min(word.find_first_not_of(' '), word.size()));
    for (const char* yes : {"д", "Д", "да", "Да", "ДА", "y", "Y", "yes", "Yes", "YES"})
        if (word == yes) return true;
    return false;
}

void hideCredentialsInArguments(int count, char** argv) {
    if (count <= 0 || !argv) return;
    std::vector<std::string> shown;
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        // Copies are taken of every argument first, because the block is overwritten below while
        // it is being read from.
        shown.push_back(prometheus::withoutCredentials(argv[i]));
        changed = changed || shown.back() != argv[i];
    }
    if (!changed) return;
    // The kernel lays the arguments out one after the other; only then is the block known.
    for (int i = 0; i + 1 < count; ++i)
        if (argv[i] + std::strlen(argv[i]) + 1 != argv[i + 1]) return;
    // The block runs from the first argument to the last one's terminating zero; nothing beyond
    // `end` may be written.
    char* const begin = argv[0];
    char* const end = argv[count - 1] + std::strlen(argv[count - 1]) + 1;
    char* at = begin;
    for (int i = 0; i < count; ++i) {
        // Shown texts are never longer than the originals: they fit in the block.
        std::memmove(at, shown[i].c_str(), shown[i].size() + 1);
        argv[i] = at;
        at += shown[i].size() + 1;
    }
    // Clears what the shortened texts left over: if they are 8 bytes shorter in total, the last 8
    // bytes become zero.
    std::memset(at, 0, static_cast<std::size_t>(end - at));
}

}  // namespace zorvik
