// What becomes of a server's credentials, against a keyring of the test's own: what is asked
// with, what is kept, when the user is asked, what the autostart entry and `ps` get.
#include "shell/desktop/ServerCredentials.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "shell/desktop/LaunchAtLogin.h"
#include "shell/desktop/ServerAccount.h"

namespace zorvik {
namespace {

class FakeKeyring final : public Keyring {
  public:
    bool available = true;
    bool refuses = false;
    std::map<std::string, Credentials> kept;

    Found find(const std::string& server, Credentials& out) override {
        if (!available) return Found::unavailable;
        const auto it = kept.find(server);
        if (it == kept.end()) return Found::absent;
        out = it->second;
        return Found::stored;
    }
    bool store(const std::string& server, const Credentials& credentials) override {
        if (!available || refuses) return false;
        kept[server] = credentials;
        return true;
    }
    bool forget(const std::string& server) override {
        if (!available) return false;
        kept.erase(server);
        return true;
    }
};

TEST(ServerCredentials, TheURLIsTakenApartIntoAddressAndCredentials) {
    struct Case {
        std::string url, address, user, password;
    };
    const Case cases[] = {
        {"https://alice:s%40cr%3Aet@prom.example:9090/prefix/", "https://prom.example:9090/prefix",
         "alice", "s@cr:et"},
        {"http://127.0.0.1:9090", "http://127.0.0.1:9090", "", ""},
        {"http://bob@host:9090/?x=1#f", "http://host:9090", "bob", ""},
        {"http://u:p@host", "http://host", "u", "p"},
    };
    for (const auto& c : cases) {
        const ServerAddress split = splitServerUrl(c.url);
        EXPECT_EQ(split.address, c.address) << c.url;
        EXPECT_EQ(split.given.user, c.user) << c.url;
        EXPECT_EQ(split.given.password, c.password) << c.url;
    }
}

TEST(ServerCredentials, GivenCredentialsAreKeptOnlyWithConsentAndKeptOnesFoundByAddress) {
    const std::string address = "http://prom:9090";
    const Credentials alice{"alice", "pw", {}};
    const Credentials old{"alice", "old", {}};
    const Credentials token{{}, {}, "t0k"};
    enum class Ask { nobody, yes, no };
    struct Case {
        const char* what;
        std::string url, token;
        bool available, refuses;
        std::optional<Credentials> before;
        Ask ask;
        Credentials used;
        CredentialsState state;
        std::optional<Credentials> after;
        bool asked;
    };
    const Case cases[] = {
        {"no keyring: given ones as today",
         "http://alice:pw@prom:9090",
         "",
         false,
         false,
         {},
         Ask::yes,
         alice,
         CredentialsState::noKeyring,
         {},
         false},
        {"no keyring, none given",
         address,
         "",
         false,
         false,
         {},
         Ask::yes,
         {},
         CredentialsState::none,
         {},
         false},
        {"the address alone finds kept ones", address, "", true, false, alice, Ask::yes, alice,
         CredentialsState::inKeyring, alice, false},
        {"the address alone, nothing kept",
         address,
         "",
         true,
         false,
         {},
         Ask::yes,
         {},
         CredentialsState::none,
         {},
         false},
        {"given, the user agrees",
         "http://alice:pw@prom:9090",
         "",
         true,
         false,
         {},
         Ask::yes,
         alice,
         CredentialsState::inKeyring,
         alice,
         true},
        {"given, the user declines",
         "http://alice:pw@prom:9090",
         "",
         true,
         false,
         {},
         Ask::no,
         alice,
         CredentialsState::notStored,
         {},
         true},
        {"given, nobody to ask",
         "http://alice:pw@prom:9090",
         "",
         true,
         false,
         {},
         Ask::nobody,
         alice,
         CredentialsState::notStored,
         {},
         false},
        {"given as kept: not asked again", "http://alice:pw@prom:9090", "", true, false, alice,
         Ask::no, alice, CredentialsState::inKeyring, alice, false},
        {"given ones replace other kept ones", "http://alice:pw@prom:9090", "", true, false, old,
         Ask::yes, alice, CredentialsState::inKeyring, alice, true},
        {"given ones win over kept ones when declined", "http://alice:pw@prom:9090", "", true,
         false, old, Ask::no, alice, CredentialsState::notStored, old, true},
        {"the token wins and is kept as one",
         "http://alice:pw@prom:9090",
         "t0k",
         true,
         false,
         {},
         Ask::yes,
         token,
         CredentialsState::inKeyring,
         token,
         true},
        {"the keyring refuses",
         "http://alice:pw@prom:9090",
         "",
         true,
         true,
         {},
         Ask::yes,
         alice,
         CredentialsState::refused,
         {},
         true},
    };
    for (const auto& c : cases) {
        FakeKeyring keyring;
        keyring.available = c.available;
        keyring.refuses = c.refuses;
        if (c.before) keyring.kept[address] = *c.before;
        bool asked = false;
        std::function<bool(const std::string&)> ask;
        if (c.ask != Ask::nobody) {
            ask = [&, yes = c.ask == Ask::yes](const std::string& server) {
                EXPECT_EQ(server, address);
                asked = true;
                return yes;
            };
        }
        const ResolvedCredentials resolved = resolveCredentials(c.url, c.token, keyring, ask);
        EXPECT_EQ(resolved.address, address) << c.what;
        EXPECT_EQ(resolved.credentials, c.used) << c.what;
        EXPECT_EQ(resolved.state, c.state) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
        const auto kept = keyring.kept.find(address);
        EXPECT_EQ(kept != keyring.kept.end(), c.after.has_value()) << c.what;
        if (kept != keyring.kept.end() && c.after) {
            EXPECT_EQ(kept->second, *c.after) << c.what;
        }
    }
}

TEST(ServerCredentials, TheAutostartEntryCarriesCredentialsOnlyWhenNothingElseHoldsThem) {
    const std::string url = "http://alice:pw@prom:9090";
    for (const auto state :
         {CredentialsState::notStored, CredentialsState::noKeyring, CredentialsState::refused}) {
        EXPECT_EQ(autostartUrl(url, {"http://prom:9090", {"alice", "pw", {}}, state}), url);
    }
    EXPECT_EQ(
        autostartUrl(url, {"http://prom:9090", {"alice", "pw", {}}, CredentialsState::inKeyring}),
        "http://prom:9090");
}

TEST(ServerCredentials, TheAccountShowsTheUserNeverTheSecret) {
    EXPECT_EQ(shownAccount({"alice", "pw", {}}), "Пользователь alice");
    EXPECT_EQ(shownAccount({{}, {}, "t0k"}), "Токен доступа");
    EXPECT_EQ(shownAccount({}), "Без учётной записи");
    EXPECT_EQ(credentialsNote(CredentialsState::noKeyring),
              "Пароль не сохранён: нет связки ключей");
    EXPECT_EQ(credentialsNote(CredentialsState::none), "");
}

TEST(ServerCredentials, OnlyAYesIsAYes) {
    for (const char* yes : {"д", "да\n", " Да \r\n", "y", "yes"})
        EXPECT_TRUE(answersYes(yes)) << yes;
    for (const char* no : {"", "\n", "н", "нет", "n", "дано", "yes please"})
        EXPECT_FALSE(answersYes(no)) << no;
}

// The arguments as the kernel lays them out: one block, each ended by a zero byte.
struct Arguments {
    std::vector<char> block;
    std::vector<char*> argv;
    explicit Arguments(const std::vector<std::string>& arguments) {
        for (const auto& a : arguments)
            block.insert(block.end(), a.c_str(), a.c_str() + a.size() + 1);
        std::size_t at = 0;
        for (const auto& a : arguments) {
            argv.push_back(block.data() + at);
            at += a.size() + 1;
        }
    }
    std::string blockText() const { return std::string(block.begin(), block.end()); }
};

TEST(ServerCredentials, ArgumentsKeepOnlyTheAddressAndTheBlockNoTraceOfTheSecret) {
    Arguments args({"zorvik", "--prometheus", "http://alice:pw@prom:9090", "--instance", "a:9100",
                    "--title=http://x:y@b"});
    hideCredentialsInArguments(static_cast<int>(args.argv.size()), args.argv.data());
    const std::vector<std::string> expected = {"zorvik",     "--prometheus", "http://prom:9090",
                                               "--instance", "a:9100",       "--title=http://b"};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(args.argv[i], expected[i]);
    std::string shown;
    for (const auto& e : expected) shown += e + '\0';
    const std::string block = args.blockText();
    EXPECT_EQ(block.substr(0, shown.size()), shown);
    EXPECT_EQ(block.find_first_not_of('\0', shown.size()), std::string::npos);
    EXPECT_EQ(block.find("pw"), std::string::npos);
    EXPECT_EQ(block.find("alice"), std::string::npos);
}

TEST(ServerCredentials, ArgumentsWithoutCredentialsStayAsTheyAre) {
    Arguments args({"zorvik", "--prometheus", "http://prom:9090", "--instance", "a"});
    const std::string before = args.blockText();
    const std::vector<char*> pointers = args.argv;
    hideCredentialsInArguments(static_cast<int>(args.argv.size()), args.argv.data());
    EXPECT_EQ(args.blockText(), before);
    EXPECT_EQ(args.argv, pointers);
}

std::vector<std::string> entryArguments(const std::string& url) {
    return {"--prometheus", url, "--instance", "a:9100"};
}

class ServerAccountEntry : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
    }
    void TearDown() override {
        qunsetenv("XDG_CONFIG_HOME");
        LaunchAtLogin::useEntry("zorvik.desktop", {});
    }
    std::string entry() const {
        QFile file(dir_.filePath(QStringLiteral("autostart/zorvik-mtest.desktop")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll().toStdString();
    }
    QTemporaryDir dir_;
};

TEST_F(ServerAccountEntry, KeepingTheSecretTakesItOutOfTheAutostartEntryAndForgettingEndsIt) {
    FakeKeyring keyring;
    const std::string url = "http://alice:pw@prom:9090";
    PrometheusClient client(QUrl(QString::fromStdString(url)), {});
    auto resolved = resolveCredentials(url, {}, keyring, nullptr);
    ServerAccount account(keyring, client, url, resolved, "zorvik-mtest.desktop", entryArguments);
    EXPECT_TRUE(account.canStore());
    EXPECT_EQ(account.note(), "Пароль не сохранён в связке ключей");
    LaunchAtLogin::set(true);
    // Nowhere else holds it yet: the entry must, as before.
    EXPECT_NE(entry().find("alice:pw@"), std::string::npos);

    ASSERT_TRUE(account.store());
    EXPECT_EQ(keyring.kept["http://prom:9090"], (Credentials{"alice", "pw", {}}));
    EXPECT_FALSE(account.canStore());
    EXPECT_EQ(account.account(), "Пользователь alice");
    EXPECT_EQ(account.note(), "Пароль хранится в связке ключей");
    EXPECT_NE(entry().find("\"--prometheus\" \"http://prom:9090\" \"--instance\" \"a:9100\""),
              std::string::npos)
        << entry();
    EXPECT_EQ(entry().find("pw"), std::string::npos);

    ASSERT_TRUE(account.change("bob", "n3w"));
    EXPECT_EQ(keyring.kept["http://prom:9090"], (Credentials{"bob", "n3w", {}}));
    EXPECT_EQ(account.account(), "Пользователь bob");
    EXPECT_EQ(entry().find("n3w"), std::string::npos);

    ASSERT_TRUE(account.forget());
    EXPECT_TRUE(keyring.kept.empty());
    EXPECT_FALSE(account.hasAccount());
    EXPECT_EQ(account.account(), "Без учётной записи");
    EXPECT_EQ(entry().find("bob"), std::string::npos);
}

TEST_F(ServerAccountEntry, WithoutAKeyringAChangedPasswordLivesWhereItDidBefore) {
    FakeKeyring keyring;
    keyring.available = false;
    const std::string url = "http://alice:pw@prom:9090";
    PrometheusClient client(QUrl(QString::fromStdString(url)), {});
    ServerAccount account(keyring, client, url, resolveCredentials(url, {}, keyring, nullptr),
                          "zorvik-mtest.desktop", entryArguments);
    EXPECT_FALSE(account.canStore());
    EXPECT_EQ(account.note(), "Пароль не сохранён: нет связки ключей");
    LaunchAtLogin::set(true);
    ASSERT_TRUE(account.change("bob", "n3w"));
    EXPECT_NE(entry().find("http://bob:n3w@prom:9090"), std::string::npos) << entry();
    EXPECT_EQ(entry().find("alice"), std::string::npos);
}

}  // namespace
}  // namespace zorvik
