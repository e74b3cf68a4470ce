#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zorvik {

// What a Prometheus server is asked with: a user name and password (HTTP basic
// authentication) or a bearer token; neither for a server that asks for nothing.
struct Credentials {
    std::string user;
    std::string password;
    std::string token;  // wins over the user and password

    bool empty() const { return user.empty() && password.empty() && token.empty(); }
    friend bool operator==(const Credentials&, const Credentials&) = default;
};

// Where the desktop keeps secrets, by the server's address (without credentials).
class Keyring {
  public:
    enum class Found { stored, absent, unavailable };
    virtual ~Keyring() = default;
    // The credentials kept for `server`; `unavailable` when there is no keyring to ask or it
    // refused (then `out` is left alone).
    virtual Found find(const std::string& server, Credentials& out) = 0;
    // Keeps `credentials` for `server` in place of any kept before; false when refused.
    virtual bool store(const std::string& server, const Credentials& credentials) = 0;
    // Removes what is kept for `server`; true also when nothing was.
    virtual bool forget(const std::string& server) = 0;
};

// A server's URL taken apart: the address as it may be shown, stored and written into an
// autostart entry, and the credentials that were in it.
struct ServerAddress {
    std::string address;  // "https://host:9090/prefix", never with credentials
    Credentials given;    // user and password from the URL (percent-decoded)
};
ServerAddress splitServerUrl(const std::string& url);

// Where a source's credentials came from, once it started.
enum class CredentialsState {
    none,       // the server is asked without any
    inKeyring,  // kept in the keyring: the address alone finds them
    notStored,  // given, kept nowhere (the user did not agree, or could not be asked)
    noKeyring,  // given, and there is no keyring to keep them in
    refused,    // given, and the keyring refused to keep them
};

struct ResolvedCredentials {
    std::string address;
    Credentials credentials;  // what the server is asked with
    CredentialsState state = CredentialsState::none;
};

// The credentials for a source started with `url` and `token` (the environment's, or empty).
// Given ones win over kept ones; given ones not kept yet are kept when `mayStore(address)`
// says so (the user's consent; null: nobody can be asked). Without a keyring, the given ones
// are used as they are.
ResolvedCredentials resolveCredentials(const std::string& url, const std::string& token,
                                       Keyring& keyring,
                                       const std::function<bool(const std::string&)>& mayStore);

// The server's URL the autostart entry starts the source with: the address alone once the
// keyring holds the credentials; otherwise the URL as given (it is the only place they are).
std::string autostartUrl(const std::string& url, const ResolvedCredentials& resolved);

// The line that says what became of given credentials; empty when there is nothing to say.
std::string credentialsNote(CredentialsState state);

// The account as the settings window shows it: the user's name, never a password or token.
std::string shownAccount(const Credentials& credentials);

// Whether a terminal's answer to the question whether to keep the credentials is yes.
bool answersYes(const std::string& answer);

// Rewrites the process's arguments (argv, `count` of them, laid out one after the other as the
// kernel passed them) so that no URL in them carries credentials any more: `ps` and
// /proc/PID/cmdline then show only the addresses. The arguments after a shortened one move up
// (argv is updated), and the space that frees is cleared.
void hideCredentialsInArguments(int count, char** argv);

}  // namespace zorvik
