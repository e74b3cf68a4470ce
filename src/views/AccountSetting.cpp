/*
 * Shows the account held by an AccountControl and passes the user's changes back to it. The
 * constructor builds the lines, the three buttons and the hidden form, then connects the buttons.
 * Each action that reaches the control ends in refresh, which reads the control's state anew, so
 * the lines and buttons show what it holds even after a refusal. showForm only opens or closes the
 * form and moves the focus.
 */
#include "views/AccountSetting.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "views/AccountControl.h"
#include "views/Toolkit.h"

namespace zorvik {

AccountSetting::AccountSetting(AccountControl& control, QWidget* parent)
    : QWidget(parent), control_(control) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(tk::makeLabel(QStringLiteral("Учётная запись сервера Prometheus"),
                                    tk::font(13, tk::Weight::medium), tk::Level::primary));
    account_ = tk::makeLabel(QString(), tk::font(10.5), tk::Level::primary);
    layout->addWidget(account_);
    note_ = tk::makeLabel(QString(), tk::font(10.5), tk::Level::secondary);
    note_->setWordWrap(true);
    layout->addWidget(note_);
    error_ = tk::makeLabel(QString(), tk::font(10.5), tk::Tint::red);
    error_->setWordWrap(true);
    // Gives the line the alert role that matches the event refresh sends for it.
    tk::setAccessibleRole(error_, QAccessible::AlertMessage);
    layout->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    store_ = new QPushButton(QStringLiteral("Сохранить в связке ключей"));
    change_ = new QPushButton(QStringLiteral("Изменить…"));
    forget_ = new QPushButton(QStringLiteral("Забыть"));
    for (QPushButton* button : {store_, change_, forget_}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    form_ = new QWidget;
    auto* fields = new QVBoxLayout(form_);
    fields->setContentsMargins(0, 0, 0, 0);
    user_ = new QLineEdit;
    user_->setPlaceholderText(QStringLiteral("Имя пользователя"));
    user_->setAccessibleName(QStringLiteral("Имя пользователя"));
    password_ = new QLineEdit;
    password_->setEchoMode(QLineEdit::Password);
    password_->setPlaceholderText(QStringLiteral("Пароль"));
    password_->setAccessibleName(QStringLiteral("Пароль"));
    fields->addWidget(user_);
    fields->addWidget(password_);
    auto* formButtons = new QHBoxLayout;
    save_ = new QPushButton(QStringLiteral("Сохранить"));
    cancel_ = new QPushButton(QStringLiteral("Отмена"));
    for (QPushButton* button : {save_, cancel_}) {
        button->setAutoDefault(false);
        formButtons->addWidget(button);
    }
    formButtons->addStretch();
    fields->addLayout(formButtons);
    layout->addWidget(form_);
    form_->hide();

    // The control acts first, as the argument is evaluated before refresh reads the new state. An
    // empty text means success and clears an earlier failure.
    connect(store_, &QPushButton::clicked, this, [this] {
        refresh(control_.store() ? QString()
                                 : QStringLiteral("Связка ключей не сохранила пароль."));
    });
    connect(forget_, &QPushButton::clicked, this, [this] {
        refresh(control_.forget() ? QString() : QStringLiteral("Связка ключей не удалила пароль."));
        // The button is gone with the account: the keyboard goes to «Изменить…».
        if (!forget_->isVisible()) change_->setFocus();
    });
    connect(change_, &QPushButton::clicked, this, [this] { showForm(true); });
    connect(cancel_, &QPushButton::clicked, this, [this] { showForm(false); });
    // Both fields must be read before showForm(false), which clears them. The form closes on
    // failure too; the reason then stands in the error line, and another try means typing both
    // again.
    connect(save_, &QPushButton::clicked, this, [this] {
        const bool done =
            control_.change(user_->text().toStdString(), password_->text().toStdString());
        showForm(false);
        refresh(done ? QString() : QStringLiteral("Связка ключей не сохранила пароль."));
    });
    // Comes last, once the layouts have given the labels and buttons their parent:
    // setVisible(true) on a widget without a parent would open it as a window of its own.
    refresh();
}

void AccountSetting::showForm(bool shown) {
    // The password typed never stays in the field once the form is gone.
    password_->clear();
    // Opening needs no clearing of the name, since each closing, by «Сохранить» or «Отмена», has
    // already emptied it.
    if (!shown) user_->clear();
    form_->setVisible(shown);
    // The keyboard stays in the part: in the form while it shows, then back on «Изменить…».
    (shown ? static_cast<QWidget*>(user_) : change_)->setFocus();
}

// Reads the control again and sets the lines and buttons by it; `failure` is the text of the error
// line, empty when nothing went wrong.
void AccountSetting::refresh(const QString& failure) {
    const QString account = QString::fromStdString(control_.account());
    account_->setText(account);
    account_->setAccessibleName(account);
    const QString note = QString::fromStdString(control_.note());
    note_->setText(note);
    note_->setAccessibleName(note);
    note_->setVisible(!note.isEmpty());
    error_->setText(failure);
    error_->setAccessibleName(failure);
    error_->setVisible(!failure.isEmpty());
    // Announced only after the text is set and the line made visible, so a screen reader finds the
    // message in place.
    if (!failure.isEmpty()) {
        QAccessibleEvent event(error_, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
    // «Изменить…» is not touched here: it stays visible in each state and can take the focus when
    // «Забыть» goes.
    store_->setVisible(control_.canStore());
    forget_->setVisible(control_.hasAccount());
}

}  // namespace zorvik
