/*
 * Builds the settings form and keeps its checkbox in step with the autostart state behind the
 * login item. A toggle enters setLaunchAtLogin, which asks the login item for the change and, when
 * refused, falls back to the state it reports and composes an error text. launchAtLogin_ and
 * errorText_ hold the state and refresh copies them into the widgets, so code that changes either
 * field must call refresh afterwards. The two buttons forward to the callbacks given at
 * construction; with an empty callback a click does nothing.
 */
#include "views/SettingsView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "views/LoginItem.h"
#include "views/Toolkit.h"

namespace zorvik {

QString SettingsView::errorMessage(const QString& directory) {
    return QStringLiteral(
               "Не удалось изменить автозапуск. Проверьте доступ к папке «%1» и "
               "попробуйте снова.")
        .arg(directory);
}
const QString SettingsView::authorName = QStringLiteral("Команда Zorvik");
const QString SettingsView::siteText = QStringLiteral("zorvik.example");
const QString SettingsView::siteUrl = QStringLiteral("https://zorvik.example");

SettingsView::SettingsView(LoginItem& loginItem, std::function<void()> onOpenAbout,
                           std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      loginItem_(loginItem),
      onOpenAbout_(std::move(onOpenAbout)),
      onClose_(std::move(onClose)),
      launchAtLogin_(loginItem_.isEnabled()) {
    setFixedWidth(contentWidth);
    auto* root = root_ = new QVBoxLayout(this);
    root->setContentsMargins(inset, inset, inset, inset);
    root->setSpacing(18);

    auto* setting = new QVBoxLayout;
    setting->setSpacing(6);
    checkbox_ = new QCheckBox(QStringLiteral("Запускать при входе"));
    checkbox_->setFont(tk::font(13, tk::Weight::medium));
    tk::useClearCheckBox(checkbox_);
    // Toggled, not clicked: a screen reader's toggle action changes the box without a click.
    connect(checkbox_, &QCheckBox::toggled, this, [this](bool value) { setLaunchAtLogin(value); });
    setting->addWidget(checkbox_);
    auto* explanation = tk::makeLabel(
        QStringLiteral("Zorvik будет автоматически появляться в панели после входа в систему."),
        tk::font(10.5), tk::Level::secondary);
    explanation->setWordWrap(true);
    setting->addWidget(explanation);
    errorLine_ = tk::makeLabel(QString(), tk::font(10.5), tk::Tint::red);
    errorLine_->setWordWrap(true);
    // Screen readers announce it as it appears.
    tk::setAccessibleRole(errorLine_, QAccessible::AlertMessage);
    setting->addWidget(errorLine_);
    root->addLayout(setting);

    root->addWidget(new tk::Divider);

    auto* credits = new QHBoxLayout;
    auto* author = new QVBoxLayout;
    author->setSpacing(4);
    author->addWidget(tk::makeLabel(QStringLiteral("Автор: ") + authorName, tk::font(10.5),
                                    tk::Level::secondary));
    auto* site = new QHBoxLayout;
    site->setSpacing(4);
    site->addWidget(new tk::SymbolView(QStringLiteral("globe"), 9, tk::Level::primary));
    site->addWidget(tk::makeLink(siteText, siteUrl, tk::font(10.5)));
    site->addStretch();
    author->addLayout(site);
    credits->addLayout(author);
    credits->addStretch();
    aboutButton_ = new QPushButton(QStringLiteral("О программе"));
    // In a dialog a focused auto-default button would take over Return; with this off, Return
    // stays with doneButton_.
    aboutButton_->setAutoDefault(false);
    connect(aboutButton_, &QPushButton::clicked, this, [this] {
        if (onOpenAbout_) onOpenAbout_();
    });
    credits->addWidget(aboutButton_);
    root->addLayout(credits);

    auto* closing = new QHBoxLayout;
    closing->addStretch();
    doneButton_ = new QPushButton(QStringLiteral("Готово"));
    doneButton_->setDefault(true);  // Return, once the view sits in a dialog window
    connect(doneButton_, &QPushButton::clicked, this, [this] {
        if (onClose_) onClose_();
    });
    closing->addWidget(doneButton_);
    root->addLayout(closing);

    // Comes last because it needs both checkbox_ and errorLine_. The toggled handler is already
    // connected, so only the signal blocker in refresh keeps this first setChecked from writing
    // the state back to the login item.
    refresh();
}

// May also be called directly: the first refresh then makes the box match `value`. If switching on
// is refused and isEnabled() still says false, the second refresh unchecks the box and shows the
// error; a later success clears it.
void SettingsView::setLaunchAtLogin(bool value) {
    launchAtLogin_ = value;
    refresh();
    if (loginItem_.setEnabled(value)) {
        errorText_.reset();
    } else {
        // The box returns to what the system holds.
        launchAtLogin_ = loginItem_.isEnabled();
        errorText_ = errorMessage(QString::fromStdString(loginItem_.folder()));
    }
    refresh();
}

// The insertion comes first because it makes the setting a child of this view, and setTabOrder
// needs both widgets in the same window. A second call puts its setting above the earlier one, and
// its children likewise directly after the checkbox in the tab order.
void SettingsView::addSetting(QWidget* setting) {
    // After launch at login, before the divider; Tab reaches it there too.
    root_->insertWidget(1, setting);
    QWidget* previous = checkbox_;
    for (QWidget* child : setting->findChildren<QWidget*>()) {
        // Children that take focus by click alone, or not at all, stay out of the chain.
        if (!(child->focusPolicy() & Qt::TabFocus)) continue;
        setTabOrder(previous, child);
        previous = child;
    }
}

void SettingsView::refresh() {
    {
        // Showing the state is no request to change it.
        const QSignalBlocker quiet(checkbox_);
        checkbox_->setChecked(launchAtLogin_);
    }
    if (errorText_) {
        errorLine_->setText(*errorText_);
        errorLine_->setAccessibleName(*errorText_);
    }
    errorLine_->setVisible(errorText_.has_value());
}

}  // namespace zorvik
