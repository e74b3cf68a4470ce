#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zorvik {

class AccountControl;

// The settings window's part for another machine's server: the account (never its password),
// where its secret is kept, and buttons to keep it in the keyring, change it or forget it.
// "Изменить…" shows a user name and a password field with "Сохранить" and "Отмена".
class AccountSetting final : public QWidget {
    Q_OBJECT
  public:
    // `control` must outlive the widget.
    explicit AccountSetting(AccountControl& control, QWidget* parent = nullptr);

    QLabel* accountLine() const { return account_; }
    QLabel* noteLine() const { return note_; }
    QPushButton* storeButton() const { return store_; }
    QPushButton* changeButton() const { return change_; }
    QPushButton* forgetButton() const { return forget_; }
    QLineEdit* userField() const { return user_; }
    QLineEdit* passwordField() const { return password_; }
    QPushButton* saveButton() const { return save_; }

  private:
    void refresh(const QString& failure = {});
    void showForm(bool shown);

    AccountControl& control_;
    QLabel* account_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* store_ = nullptr;
    QPushButton* change_ = nullptr;
    QPushButton* forget_ = nullptr;
    QWidget* form_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace zorvik
