/*
 * Builds the content of the about window: a fixed-width column of centred rows, from the icon down
 * to the two buttons. The constructor takes its texts from the constants here and in SettingsView,
 * the version from buildVersionLine and the picture from iconImage, then moves the two callbacks
 * into the buttons' connections. The column has no margins or spacing of its own, so the vertical
 * gaps come from the margins of the rows. showEvent relies on the close button that the
 * constructor made.
 */
#include "views/AboutView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "views/SettingsView.h"
#include "views/Toolkit.h"

namespace zorvik {

const QString AboutView::description = QStringLiteral("Монитор загрузки системы в панели");
const QString AboutView::rightsLine = QStringLiteral("© 2026 Команда Zorvik");

QString versionLine(const std::optional<QString>& shortVersion,
                    const std::optional<QString>& buildNumber) {
    // Each part falls back on its own: an empty version with build "7" gives "Версия 1.0 (7)".
    const QString version =
        shortVersion && !shortVersion->isEmpty() ? *shortVersion : QStringLiteral("1.0");
    const QString build =
        buildNumber && !buildNumber->isEmpty() ? *buildNumber : QStringLiteral("1");
    return QStringLiteral("Версия ") + version + QStringLiteral(" (") + build + QStringLiteral(")");
}

QString buildVersionLine() {
#if defined(ZORVIK_VERSION) && defined(ZORVIK_BUILD_NUMBER)
    // Both macros must expand to string literals, as QStringLiteral accepts nothing else.
    return versionLine(QStringLiteral(ZORVIK_VERSION), QStringLiteral(ZORVIK_BUILD_NUMBER));
#else
    // Unless both macros are defined, the line reads "Версия 1.0 (1)".
    return versionLine(std::nullopt, std::nullopt);
#endif
}

QPixmap AboutView::iconImage(double devicePixelRatio) {
    // Device pixels, cut down to a whole number: a side of 92 gives 138 at ratio 1.5, and 119 at
    // ratio 1.3 (from 119.6).
    const int pixels = static_cast<int>(iconSide * devicePixelRatio);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
        // Stretched to the frame with smooth scaling, whatever the image's own size.
        QPixmap pixmap =
            icon.pixmap(QSize(pixels, pixels))
                .scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Without the ratio, the 184 pixels made for ratio 2 would draw 184 wide instead of 92.
        pixmap.setDevicePixelRatio(devicePixelRatio);
        return pixmap;
    }
    // The symbol is asked for by its logical side, with the ratio passed apart, so `pixels` must
    // not be given here.
    QPixmap symbol = tk::symbolPixmap("waveform.path.ecg", iconSide, tk::label(tk::Level::primary),
                                      devicePixelRatio);
    if (!symbol.isNull()) return symbol;
    QPixmap blank(pixels, pixels);
    blank.setDevicePixelRatio(devicePixelRatio);
    // A new QPixmap holds undefined pixels until it is filled.
    blank.fill(Qt::transparent);
    return blank;
}

namespace {

// Wraps the child in a box whose margins are the gaps around the row; the child is centred rather
// than stretched. The box has no parent yet: the caller must add it to a layout, whose widget then
// owns it.
QWidget* padded(QWidget* child, int left, int top, int right, int bottom) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(0);
    layout->addWidget(child, 0, Qt::AlignHCenter);
    return box;
}

}  // namespace

AboutView::AboutView(std::function<void()> onOpenSettings, std::function<void()> onClose,
                     QWidget* parent)
    : QWidget(parent) {
    setFixedWidth(contentWidth);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* icon = new QLabel;
    icon->setFixedSize(iconSide, iconSide);
    icon->setPixmap(iconImage(devicePixelRatioF()));
    root->addWidget(padded(icon, 0, 24, 0, 0));

    root->addWidget(padded(
        tk::makeLabel(QStringLiteral("Zorvik"), tk::font(24, tk::Weight::bold, tk::Design::rounded),
                      tk::Level::primary),
        0, 12, 0, 0));
    root->addWidget(
        padded(tk::makeLabel(description, tk::font(11), tk::Level::secondary), 0, 3, 0, 0));
    version_ = tk::makeLabel(buildVersionLine(), tk::font(10), tk::Level::tertiary);
    root->addWidget(padded(version_, 0, 6, 0, 0));

    auto* divider = new QWidget;
    auto* dividerLayout = new QVBoxLayout(divider);
    dividerLayout->setContentsMargins(32, 16, 32, 16);
    dividerLayout->addWidget(new tk::Divider);
    root->addWidget(divider);

    auto* author = new QWidget;
    auto* authorLayout = new QVBoxLayout(author);
    authorLayout->setContentsMargins(0, 0, 0, 0);
    authorLayout->setSpacing(7);
    authorLayout->addWidget(tk::makeLabel(QStringLiteral("Автор: ") + SettingsView::authorName,
                                          tk::font(11.5, tk::Weight::medium), tk::Level::primary),
                            0, Qt::AlignHCenter);
    auto* site = new QHBoxLayout;
    site->setSpacing(4);
    site->addStretch();
    site->addWidget(new tk::SymbolView(QStringLiteral("globe"), 9, tk::Level::secondary));
    site->addWidget(tk::makeLink(SettingsView::siteText, SettingsView::siteUrl, tk::font(11.5)));
    site->addStretch();
    authorLayout->addLayout(site);
    root->addWidget(author);

    root->addWidget(
        padded(tk::makeLabel(rightsLine, tk::font(9), tk::Level::tertiary), 0, 14, 0, 0));

    auto* buttons = new QWidget;
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 18, 0, 22);
    buttonsLayout->setSpacing(8);
    buttonsLayout->addStretch();
    settingsButton_ = new QPushButton(QStringLiteral("Настройки…"));
    // In a dialog an auto-default button takes Return while it has the focus; with that off,
    // Return stays with «Закрыть».
    settingsButton_->setAutoDefault(false);
    // The callback lives in the connection, which ends with this widget. Calling an empty
    // std::function would throw, so it is tested first and the click then does nothing.
    connect(settingsButton_, &QPushButton::clicked, this,
            [onOpenSettings = std::move(onOpenSettings)] {
                if (onOpenSettings) onOpenSettings();
            });
    closeButton_ = new QPushButton(QStringLiteral("Закрыть"));
    closeButton_->setDefault(true);
    connect(closeButton_, &QPushButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose) onClose();
    });
    buttonsLayout->addWidget(settingsButton_);
    buttonsLayout->addWidget(closeButton_);
    buttonsLayout->addStretch();
    root->addWidget(buttons);
}

// Runs on each show event, not just the first, so a window shown again starts on «Закрыть» too.
void AboutView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window opens with the focus on its default answer, as a reader announces it.
    closeButton_->setFocus(Qt::OtherFocusReason);
}

}  // namespace zorvik
