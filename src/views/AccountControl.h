#pragma once

#include <string>

namespace zorvik {

// The account another machine's Zorvik asks its server with, as the settings window needs it;
// the shell hands the window the keyring's.
class AccountControl {
  public:
    virtual ~AccountControl() = default;

    // The account as shown: the user's name or "token", never a password.
    virtual std::string account() = 0;
    // Where the secret is kept, or why it is not; empty when there is nothing to say.
    virtual std::string note() = 0;
    // Whether credentials are in use that the keyring does not hold yet (and could).
    virtual bool canStore() = 0;
    // Whether any credentials are in use or kept, so that there is something to forget.
    virtual bool hasAccount() = 0;
    // The user's consent: the credentials in use go into the keyring; false when refused.
    virtual bool store() = 0;
    // Other credentials, used from now on and kept in the keyring where there is one.
    virtual bool change(const std::string& user, const std::string& password) = 0;
    // No credentials any more: out of the keyring, and the server is asked without them.
    virtual bool forget() = 0;
};

}  // namespace zorvik
