#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/desktop/PrometheusSource.h"
#include "shell/desktop/ServerCredentials.h"
#include "views/AccountControl.h"

namespace zorvik {

// Hands `credentials` to `client` for its next requests.
void useCredentials(PrometheusClient& client, const Credentials& credentials);

// The credentials for `--title` and `--list` with `url`: given ones (the URL's, or the token
// in ZORVIK_PROMETHEUS_TOKEN) not kept yet are kept in the keyring when the user agrees on the
// terminal (asked only when standard input and standard error are terminals); what became of
// them goes to standard error in one line.
ResolvedCredentials credentialsFromTerminal(const std::string& url, Keyring& keyring);

// Another machine's account while its Zorvik runs as the status item: what the settings
// window shows and changes. The autostart entry follows it: it starts the source with the
// address alone once the keyring holds the credentials.
class ServerAccount final : public AccountControl {
  public:
    // The autostart entry's arguments for a source that starts with the server's `url`.
    using EntryArguments = std::function<std::vector<std::string>(const std::string& url)>;

    // `keyring` and `client` outlive the account. `url` is the server's URL as given,
    // `resolved` what was made of it at start; `entryName` the autostart entry's file name.
    ServerAccount(Keyring& keyring, PrometheusClient& client, std::string url,
                  ResolvedCredentials resolved, std::string entryName,
                  EntryArguments entryArguments);

    std::string account() override;
    std::string note() override;
    bool canStore() override;
    bool hasAccount() override;
    bool store() override;
    bool change(const std::string& user, const std::string& password) override;
    bool forget() override;

    // The URL the autostart entry starts the source with.
    std::string autostartUrl() const { return zorvik::autostartUrl(url_, resolved_); }

  private:
    // The autostart entry's arguments now; an entry that is on is written again.
    void updateEntry();

    Keyring& keyring_;
    PrometheusClient& client_;
    std::string url_;
    ResolvedCredentials resolved_;
    std::string entryName_;
    EntryArguments entryArguments_;
};

}  // namespace zorvik
