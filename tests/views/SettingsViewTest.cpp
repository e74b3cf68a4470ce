#include "views/SettingsView.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "shell/LaunchAtLogin.h"

namespace zorvik {
namespace {

class SettingsViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        useConfigHome(root_.path());
    }
    void TearDown() override {
        ::chmod(root_.path().toUtf8().constData(), 0700);
        qunsetenv("XDG_CONFIG_HOME");
    }
    void useConfigHome(const QString& path) { qputenv("XDG_CONFIG_HOME", path.toUtf8()); }
    QString entry() const { return root_.filePath(QStringLiteral("autostart/zorvik.desktop")); }

    // A configuration directory where nothing can be created. Permission bits do not stop
    // root, so as root the test points at /proc, where no one can make directories.
    QString readOnlyConfigHome() {
        ::chmod(root_.path().toUtf8().constData(), 0555);
        if (::access(root_.path().toUtf8().constData(), W_OK) != 0) return root_.path();
        return QStringLiteral("/proc/self");
    }

    void clickCheckbox(SettingsView& view) {
        QTest::mouseClick(view.checkbox(), Qt::LeftButton, {},
                          QPoint(8, view.checkbox()->height() / 2));
    }

    QTemporaryDir root_;
    int opened_ = 0, closed_ = 0;
};

TEST_F(SettingsViewTest, StartsFromTheSystemsState) {
    struct Case {
        const char* content;  // nullptr: no entry
        bool ticked;
    };
    const Case cases[] = {
        {nullptr, false},
        {"[Desktop Entry]\nType=Application\nExec=zorvik\n", true},
        {"[Desktop Entry]\nType=Application\nHidden=true\n", false},
        {"[Desktop Entry]\nHidden = false\n", true},
        {"[Other Group]\nHidden=true\n[Desktop Entry]\nName=Zorvik\n", true},
    };
    for (const auto& c : cases) {
        QFile::remove(entry());
        if (c.content) {
            ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("autostart")));
            QFile file(entry());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        SettingsView view({}, {});
        EXPECT_EQ(view.checkbox()->isChecked(), c.ticked) << (c.content ? c.content : "none");
        EXPECT_EQ(view.launchAtLogin(), c.ticked);
        EXPECT_FALSE(view.errorText().has_value());
        EXPECT_TRUE(view.errorLine()->isHidden());
    }
}

TEST_F(SettingsViewTest, TickingWithAWritableConfigRegistersAndUntickingRemoves) {
    SettingsView view({}, {});
    view.show();
    clickCheckbox(view);
    EXPECT_TRUE(view.checkbox()->isChecked());
    EXPECT_TRUE(QFile::exists(entry()));
    EXPECT_TRUE(LaunchAtLogin::isEnabled());
    EXPECT_TRUE(view.errorLine()->isHidden());
    clickCheckbox(view);
    EXPECT_FALSE(view.checkbox()->isChecked());
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_TRUE(view.errorLine()->isHidden());
}

TEST_F(SettingsViewTest, RefusedChangeShowsTheErrorAndTheSystemsStateUntilASuccess) {
    const QString readOnly = readOnlyConfigHome();
    useConfigHome(readOnly);
    SettingsView view({}, {});
    view.show();
    clickCheckbox(view);
    EXPECT_FALSE(view.checkbox()->isChecked());  // back to what the system holds
    ASSERT_TRUE(view.errorText().has_value());
    // It names the folder it tried.
    EXPECT_EQ(*view.errorText(),
              QStringLiteral("Не удалось изменить автозапуск. Проверьте доступ к "
                             "папке «%1/autostart» и попробуйте снова.")
                  .arg(readOnly));
    EXPECT_FALSE(view.errorLine()->isHidden());
    EXPECT_EQ(view.errorLine()->text(), *view.errorText());

    // Writable again: the next change succeeds and the error line goes.
    ::chmod(root_.path().toUtf8().constData(), 0700);
    useConfigHome(root_.path());
    clickCheckbox(view);
    EXPECT_TRUE(view.checkbox()->isChecked());
    EXPECT_FALSE(view.errorText().has_value());
    EXPECT_TRUE(view.errorLine()->isHidden());
}

TEST_F(SettingsViewTest, RefusedRemovalReturnsTheBoxToTicked) {
    // An entry that cannot be unlinked: a directory in its place (refused even for root).
    ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("autostart/zorvik.desktop/keep")));
    SettingsView view({}, {});
    view.show();
    ASSERT_TRUE(view.checkbox()->isChecked());
    clickCheckbox(view);
    EXPECT_TRUE(view.checkbox()->isChecked());
    EXPECT_TRUE(view.errorText().has_value());
}

TEST_F(SettingsViewTest, TextsButtonsAndWidth) {
    SettingsView view([this] { ++opened_; }, [this] { ++closed_; });
    EXPECT_EQ(view.width(), 430);
    EXPECT_EQ(view.checkbox()->text(), QStringLiteral("Запускать при входе"));
    QStringList texts;
    for (auto* label : view.findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Zorvik будет автоматически появляться в панели после входа в систему.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Автор: Команда Zorvik")));
    EXPECT_EQ(view.aboutButton()->text(), QStringLiteral("О программе"));
    EXPECT_EQ(view.doneButton()->text(), QStringLiteral("Готово"));
    EXPECT_TRUE(view.doneButton()->isDefault());
    view.aboutButton()->click();
    view.doneButton()->click();
    EXPECT_EQ(opened_, 1);
    EXPECT_EQ(closed_, 1);
}

}  // namespace
}  // namespace zorvik
