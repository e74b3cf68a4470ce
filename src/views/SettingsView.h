#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QVBoxLayout;
class QLabel;
class QPushButton;

namespace zorvik {

class LoginItem;

// The settings window's content: the launch-at-login checkbox with its explanation and
// error line, the author line with the link, "О программе" and "Готово" (Return).
class SettingsView final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int contentWidth = 430;
    static constexpr int inset = 22;
    // The error line for a refused change in the autostart folder `directory`.
    static QString errorMessage(const QString& directory);
    static const QString authorName;
    static const QString siteText;
    static const QString siteUrl;

    // Reads the launch-at-login state of `loginItem` (which must outlive the view) once;
    // starts without an error line.
    SettingsView(LoginItem& loginItem, std::function<void()> onOpenAbout,
                 std::function<void()> onClose, QWidget* parent = nullptr);

    bool launchAtLogin() const { return launchAtLogin_; }
    const std::optional<QString>& errorText() const { return errorText_; }
    QCheckBox* checkbox() const { return checkbox_; }
    QLabel* errorLine() const { return errorLine_; }
    QPushButton* aboutButton() const { return aboutButton_; }
    QPushButton* doneButton() const { return doneButton_; }

    // What the checkbox does when the user changes it to `value`.
    void setLaunchAtLogin(bool value);

    // Another setting of the desktop's (the title in its own panel), under launch at login.
    void addSetting(QWidget* setting);

  private:
    void refresh();

    LoginItem& loginItem_;
    std::function<void()> onOpenAbout_;
    std::function<void()> onClose_;
    bool launchAtLogin_ = false;
    std::optional<QString> errorText_;

    QVBoxLayout* root_ = nullptr;
    QCheckBox* checkbox_ = nullptr;
    QLabel* errorLine_ = nullptr;
    QPushButton* aboutButton_ = nullptr;
    QPushButton* doneButton_ = nullptr;
};

}  // namespace zorvik
