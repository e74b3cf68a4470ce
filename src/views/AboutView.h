#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace zorvik {

// "Версия " + short version + " (" + build + ")"; a missing or empty part reads "1.0" / "1".
QString versionLine(const std::optional<QString>& shortVersion,
                    const std::optional<QString>& buildNumber);
// The version line of this build (CMake project version and build number).
QString buildVersionLine();

// The about window's content: icon, name, description, version, author and link, rights
// line, "Настройки…" and "Закрыть" (Return).
class AboutView final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int contentWidth = 340;
    static constexpr int iconSide = 92;
    static const QString description;
    static const QString rightsLine;

    AboutView(std::function<void()> onOpenSettings, std::function<void()> onClose,
              QWidget* parent = nullptr);

    QLabel* versionLabel() const { return version_; }
    QPushButton* settingsButton() const { return settingsButton_; }
    QPushButton* closeButton() const { return closeButton_; }

    // The application's icon, else the "waveform.path.ecg" symbol, else a blank image;
    // always iconSide square at `devicePixelRatio`.
    static QPixmap iconImage(double devicePixelRatio);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLabel* version_ = nullptr;
    QPushButton* settingsButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};

}  // namespace zorvik
