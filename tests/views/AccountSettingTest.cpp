// The settings window's account part against an account of the test's own.
#include "views/AccountSetting.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "views/AccountControl.h"

namespace zorvik {
namespace {

// Stands in for the real account and keeps its state in plain fields, so a test can set the
// starting state and read back what the window did. The texts and the two can-do answers are
// worked out afresh from user and stored on each call, so the window has to ask again after an
// action to show the new state.
class FakeAccount final : public AccountControl {
  public:
    std::string user = "alice";
    bool stored = false;
    // When set, store() fails and leaves stored false, and change() then reports failure too.
    bool keyringRefuses = false;
    // User and password of each change() call, oldest first.
    std::vector<std::pair<std::string, std::string>> changes;

    std::string account() override {
        return user.empty() ? "Без учётной записи" : "Пользователь " + user;
    }
    std::string note() override {
        return stored ? "Пароль хранится в связке ключей" : "Пароль не сохранён в связке ключей";
    }
    // False once the password is stored and false without a user, the two states in which the test
    // below expects the store button hidden.
    bool canStore() override { return !stored && !user.empty(); }
    bool hasAccount() override { return !user.empty(); }
    // The assignment is also the result: stored becomes the opposite of keyringRefuses, and that
    // same value is returned.
    bool store() override { return stored = !keyringRefuses; }
    // The call is recorded and the user replaced before storing is tried, so a refusing keyring
    // still leaves both behind and only the result is false.
    bool change(const std::string& u, const std::string& p) override {
        changes.emplace_back(u, p);
        user = u;
        return store();
    }
    bool forget() override {
        user.clear();
        stored = false;
        return true;
    }
};

TEST(AccountSetting, ConsentKeepsTheSecretAndTheButtonsFollowTheAccount) {
    FakeAccount account;
    AccountSetting setting(account);
    setting.show();
    EXPECT_EQ(setting.accountLine()->text(), QStringLiteral("Пользователь alice"));
    EXPECT_TRUE(setting.storeButton()->isVisible());
    EXPECT_TRUE(setting.forgetButton()->isVisible());
    QTest::mouseClick(setting.storeButton(), Qt::LeftButton);
    EXPECT_TRUE(account.stored);
    EXPECT_FALSE(setting.storeButton()->isVisible());
    EXPECT_EQ(setting.noteLine()->text(), QStringLiteral("Пароль хранится в связке ключей"));
    QTest::mouseClick(setting.forgetButton(), Qt::LeftButton);
    EXPECT_EQ(setting.accountLine()->text(), QStringLiteral("Без учётной записи"));
    EXPECT_FALSE(setting.forgetButton()->isVisible());
    // Forgetting sets stored back to false, so here it is the empty user alone that makes
    // canStore() false.
    EXPECT_FALSE(setting.storeButton()->isVisible());
}

TEST(AccountSetting, AChangedPasswordGoesToTheAccountAndLeavesNoTraceInTheWindow) {
    FakeAccount account;
    AccountSetting setting(account);
    setting.show();
    setting.activateWindow();
    // A widget reports focus only while its window is active, so without this wait the hasFocus()
    // check at the end could not hold.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&setting));
    EXPECT_FALSE(setting.passwordField()->isVisible());
    QTest::mouseClick(setting.changeButton(), Qt::LeftButton);
    ASSERT_TRUE(setting.passwordField()->isVisible());
    EXPECT_EQ(setting.passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(setting.passwordField()->accessibleName(), QStringLiteral("Пароль"));
    QTest::keyClicks(setting.userField(), QStringLiteral("bob"));
    QTest::keyClicks(setting.passwordField(), QStringLiteral("n3w"));
    QTest::mouseClick(setting.saveButton(), Qt::LeftButton);
    ASSERT_EQ(account.changes.size(), 1u);
    EXPECT_EQ(account.changes[0], (std::pair<std::string, std::string>{"bob", "n3w"}));
    EXPECT_TRUE(setting.passwordField()->text().isEmpty());
    EXPECT_FALSE(setting.passwordField()->isVisible());
    EXPECT_EQ(setting.accountLine()->text(), QStringLiteral("Пользователь bob"));
    EXPECT_TRUE(setting.changeButton()->hasFocus());
}

TEST(AccountSetting, ARefusingKeyringIsSaidInTheWindow) {
    FakeAccount account;
    account.keyringRefuses = true;
    AccountSetting setting(account);
    setting.show();
    QTest::mouseClick(setting.storeButton(), Qt::LeftButton);
    const auto alerts = setting.findChildren<QLabel*>();
    bool said = false;
    // The message is looked for among all labels of the window by its text. The label must also be
    // visible, so one that holds the text while hidden does not count.
    for (const QLabel* label : alerts)
        said = said || (label->isVisible() &&
                        label->text() == QStringLiteral("Связка ключей не сохранила пароль."));
    EXPECT_TRUE(said);
    // The refusal left stored false, so canStore() is still true and the person can try again.
    EXPECT_TRUE(setting.storeButton()->isVisible());
}

}  // namespace
}  // namespace zorvik
