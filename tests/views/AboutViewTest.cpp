/*
 * Checks the about view through its public accessors and its child widgets: the version text, the
 * fixed labels, the two button callbacks, the initial focus and the icon's size. Each test builds
 * what it needs itself. The icon test also changes the application-wide window icon, so it saves
 * that icon first and puts it back at the end.
 */
#include "views/AboutView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace zorvik {
namespace {

TEST(AboutView, VersionLineUsesDefaultsForMissingParts) {
    struct Case {
        std::optional<QString> version, build;
        QString expected;
    };
    // Each part falls back on its own: "2.3" without a build gives "2.3 (1)". The last row holds a
    // null QString rather than nullopt, and still expects 1.0.
    const Case cases[] = {
        {QStringLiteral("2.3"), QStringLiteral("41"), QStringLiteral("Версия 2.3 (41)")},
        {std::nullopt, std::nullopt, QStringLiteral("Версия 1.0 (1)")},
        {QStringLiteral("2.3"), std::nullopt, QStringLiteral("Версия 2.3 (1)")},
        {QString(), QStringLiteral("7"), QStringLiteral("Версия 1.0 (7)")},
    };
    for (const auto& c : cases) EXPECT_EQ(versionLine(c.version, c.build), c.expected);
    // This build's line comes from the build's version and build number.
    EXPECT_EQ(buildVersionLine(),
              QStringLiteral("Версия " ZORVIK_VERSION " (" ZORVIK_BUILD_NUMBER ")"));
}

TEST(AboutView, TextsButtonsWidthAndIcon) {
    int settings = 0, closes = 0;
    AboutView view([&] { ++settings; }, [&] { ++closes; });
    EXPECT_EQ(view.width(), 340);
    QStringList texts;
    // The search is recursive, so a label is found however deeply the layout nests it.
    for (auto* label : view.findChildren<QLabel*>()) texts << label->text();
    for (const char* expected : {"Zorvik", "Монитор загрузки системы в панели",
                                 "Автор: Команда Zorvik", "© 2026 Команда Zorvik"}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    }
    EXPECT_EQ(view.versionLabel()->text(), buildVersionLine());
    EXPECT_EQ(view.settingsButton()->text(), QStringLiteral("Настройки…"));
    EXPECT_EQ(view.closeButton()->text(), QStringLiteral("Закрыть"));
    EXPECT_TRUE(view.closeButton()->isDefault());
    // The counters are exact: a click that ran both callbacks would leave a 2.
    view.settingsButton()->click();
    view.closeButton()->click();
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(closes, 1);
}

// The window opens with "Закрыть" focused, not the link before it in the Tab order.
TEST(AboutView, OpensWithCloseFocused) {
    QDialog window;
    auto* layout = new QVBoxLayout(&window);
    // Adding the view to the layout makes the window its parent, which then deletes it.
    auto* view = new AboutView({}, {});
    layout->addWidget(view);
    window.show();
    window.activateWindow();
    // focusWidget() is null while no window of the application is active, so the test stops here
    // if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(QApplication::focusWidget(), view->closeButton());
}

TEST(AboutView, IconIsAlwaysNinetyTwoSquare) {
    const QIcon saved = QApplication::windowIcon();
    for (bool withAppIcon : {false, true}) {
        if (withAppIcon) {
            // QIcon does not enlarge a pixmap by itself, so an 8-pixel source shows that iconImage
            // does the stretching.
            QPixmap tiny(8, 8);
            tiny.fill(Qt::red);
            QApplication::setWindowIcon(QIcon(tiny));
        } else {
            QApplication::setWindowIcon(QIcon());
        }
        for (double ratio : {1.0, 2.0}) {
            const QPixmap icon = AboutView::iconImage(ratio);
            // The size is in device pixels: 92 at ratio 1, 184 at ratio 2.
            EXPECT_EQ(icon.width(), static_cast<int>(92 * ratio));
            EXPECT_EQ(icon.height(), static_cast<int>(92 * ratio));
            // Something is drawn: the stretched app icon, or the pulse symbol.
            const QImage image = icon.toImage();
            // The alphas of two points are added, so one painted point is enough: the centre, or
            // (48, 13) in the 92-pixel image.
            EXPECT_GT(
                image.pixelColor(image.width() / 2, image.height() / 2).alpha() +
                    image.pixelColor(image.width() * 53 / 100, image.height() * 15 / 100).alpha(),
                0);
        }
    }
    QApplication::setWindowIcon(saved);
}

}  // namespace
}  // namespace zorvik
