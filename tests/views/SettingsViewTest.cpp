/*
 * Drives the settings window's launch-at-login checkbox against real autostart entries in a
 * temporary directory, which XDG_CONFIG_HOME points to, and against a scripted login item held in
 * memory. Most tests arrange the directory first, then build the view, because the box is expected
 * to show the state found at construction. They then change it by mouse, accessibility action or
 * direct call and compare the box, the error line and the stored state. The remaining tests cover
 * texts, buttons, the alert role of the error line and Tab order.
 */
#include "views/SettingsView.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "shell/desktop/LaunchAtLogin.h"
#include "views/LoginItem.h"

namespace zorvik {
namespace {

// GoogleTest builds a new fixture object for each test, so every test starts with its own empty
// directory and zeroed counters. The environment variable is shared by the whole process, which is
// why it is set and removed around each test.
class SettingsViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        useConfigHome(root_.path());
    }
    // Runs before root_ is destroyed. QTemporaryDir deletes its tree in its destructor, and that
    // needs the write permission readOnlyConfigHome may have taken away.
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
        // access() asks whether this process could write despite the 0555 mode. An ordinary user
        // is refused and gets the temporary directory itself; root is still allowed, so the /proc
        // path is returned instead.
        if (::access(root_.path().toUtf8().constData(), W_OK) != 0) return root_.path();
        return QStringLiteral("/proc/self");
    }

    void clickCheckbox(SettingsView& view) {
        // Aims 8 pixels from the left edge at mid-height, where the box itself is drawn. A
        // checkbox stretched wider than its label does not react to clicks on the empty space to
        // the right, so the widget's centre would be a poor target.
        QTest::mouseClick(view.checkbox(), Qt::LeftButton, {},
                          QPoint(8, view.checkbox()->height() / 2));
    }

    QTemporaryDir root_;
    AutostartLoginItem loginItem_;
    int opened_ = 0, closed_ = 0;
};

TEST_F(SettingsViewTest, StartsFromTheSystemsState) {
    struct Case {
        const char* content;  // nullptr: no entry
        bool ticked;
    };
    // The cases fix what counts as enabled: the entry must exist, must run zorvik, and must not
    // say Hidden=true in its own group. So Hidden=true under [Other Group] still gives a ticked
    // box, a full path in Exec is accepted, spaces around the equals sign are tolerated, and an
    // entry that starts another program leaves the box unticked.
    const Case cases[] = {
        {nullptr, false},
        {"[Desktop Entry]\nType=Application\nExec=zorvik\n", true},
        {"[Desktop Entry]\nType=Application\nExec=zorvik\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=/usr/bin/zorvik\nHidden = false\n", true},
        {"[Other Group]\nHidden=true\n[Desktop Entry]\nName=Zorvik\nExec=zorvik\n", true},
        {"[Desktop Entry]\nType=Application\nExec=/usr/bin/other-program\n", false},
    };
    for (const auto& c : cases) {
        // Clears the entry written by the previous case, so a case without content means no file
        // wherever it stands in the table.
        QFile::remove(entry());
        if (c.content) {
            ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("autostart")));
            // The file closes when this block ends, which puts the content on disk before the view
            // below reads it.
            QFile file(entry());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        SettingsView view(loginItem_, {}, {});
        EXPECT_EQ(view.checkbox()->isChecked(), c.ticked) << (c.content ? c.content : "none");
        EXPECT_EQ(view.launchAtLogin(), c.ticked);
        EXPECT_FALSE(view.errorText().has_value());
        EXPECT_TRUE(view.errorLine()->isHidden());
    }
}

TEST_F(SettingsViewTest, TickingWithAWritableConfigRegistersAndUntickingRemoves) {
    SettingsView view(loginItem_, {}, {});
    view.show();
    clickCheckbox(view);
    EXPECT_TRUE(view.checkbox()->isChecked());
    EXPECT_TRUE(QFile::exists(entry()));
    // Asks the system side directly, so the test does not rest on the view's own account of what
    // it did.
    EXPECT_TRUE(LaunchAtLogin::isEnabled());
    EXPECT_TRUE(view.errorLine()->isHidden());
    clickCheckbox(view);
    EXPECT_FALSE(view.checkbox()->isChecked());
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_TRUE(view.errorLine()->isHidden());
}

// A screen reader ticks the box through its toggle action, which is no click.
TEST_F(SettingsViewTest, TheAccessibleToggleActionRegistersAndRemoves) {
    SettingsView view(loginItem_, {}, {});
    view.show();
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(view.checkbox());
    // Both pointers are dereferenced below, so the test has to stop here if either is null.
    ASSERT_TRUE(box && box->actionInterface());
    ASSERT_TRUE(
        box->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(view.checkbox()->isChecked());
    EXPECT_TRUE(QFile::exists(entry()));
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(view.checkbox()->isChecked());
    EXPECT_FALSE(QFile::exists(entry()));
}

TEST_F(SettingsViewTest, RefusedChangeShowsTheErrorAndTheSystemsStateUntilASuccess) {
    const QString readOnly = readOnlyConfigHome();
    // Must come before the click, which would otherwise write to the still configured temporary
    // path when the test runs as root.
    useConfigHome(readOnly);
    SettingsView view(loginItem_, {}, {});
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
    // As root this moves an existing view from /proc/self to the temporary directory, so the
    // folder has to be looked up when the change is made, not remembered from construction.
    useConfigHome(root_.path());
    clickCheckbox(view);
    EXPECT_TRUE(view.checkbox()->isChecked());
    EXPECT_FALSE(view.errorText().has_value());
    EXPECT_TRUE(view.errorLine()->isHidden());
}

// Makes a file immutable (or not again): not even root may remove it. False where the file
// system does not support it.
bool setImmutable(const QString& path, bool immutable) {
    const int fd = ::open(path.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Changes one bit and keeps the file's other flags. If the read above failed, flags was built
    // from 0, but done is already false, so the && below never writes it.
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

TEST_F(SettingsViewTest, RefusedRemovalReturnsTheBoxToTicked) {
    // An entry that cannot be removed: its directory is read-only, and for root, whom
    // permission bits do not stop, the entry is immutable.
    LaunchAtLogin::set(true);
    const QString directory = root_.filePath(QStringLiteral("autostart"));
    const bool asRoot = ::geteuid() == 0;
    // Deleting a file needs write permission on its directory, which the 0500 mode below withholds
    // from an ordinary user. Root needs the immutable flag as well, and where the file system
    // lacks it the removal could not be refused, so the test is skipped.
    if (asRoot && !setImmutable(entry(), true)) GTEST_SKIP() << "no immutable files here";
    ::chmod(directory.toUtf8().constData(), 0500);
    SettingsView view(loginItem_, {}, {});
    view.show();
    ASSERT_TRUE(view.checkbox()->isChecked());
    clickCheckbox(view);
    EXPECT_TRUE(view.checkbox()->isChecked());
    EXPECT_TRUE(view.errorText().has_value());
    EXPECT_TRUE(QFile::exists(entry()));
    ::chmod(directory.toUtf8().constData(), 0700);
    // While the flag is set even root cannot delete the entry, so it has to go before the
    // temporary directory is cleaned up.
    if (asRoot) setImmutable(entry(), false);
}

// Launch at login as the view is handed it.
class ScriptedLoginItem final : public LoginItem {
  public:
    bool enabled = false;
    bool refuses = false;
    // Every call to setEnabled is recorded, refused ones included, because the push comes before
    // the check of refuses.
    std::vector<bool> requests;
    bool isEnabled() override { return enabled; }
    bool setEnabled(bool value) override {
        requests.push_back(value);
        if (refuses) return false;
        enabled = value;
        return true;
    }
    std::string folder() override { return "/srv/где-то/autostart"; }
};

TEST(SettingsViewLoginItem, TheViewShowsAndChangesTheLoginItemItIsHanded) {
    ScriptedLoginItem item;
    item.enabled = true;
    SettingsView view(item, {}, {});
    view.show();
    EXPECT_TRUE(view.checkbox()->isChecked());
    item.refuses = true;
    view.setLaunchAtLogin(false);
    // Exactly one request: neither building the view nor putting the box back after the refusal
    // may call setEnabled again.
    EXPECT_EQ(item.requests, std::vector<bool>{false});
    EXPECT_TRUE(view.checkbox()->isChecked());  // what the item still holds
    EXPECT_EQ(view.errorText(),
              SettingsView::errorMessage(QStringLiteral("/srv/где-то/autostart")));
    item.refuses = false;
    view.setLaunchAtLogin(false);
    EXPECT_FALSE(view.checkbox()->isChecked());
    EXPECT_FALSE(item.enabled);
    EXPECT_FALSE(view.errorText().has_value());
}

TEST_F(SettingsViewTest, TextsButtonsAndWidth) {
    // The first callback belongs to the about button and the second to the done button. Separate
    // counters would show them being swapped.
    SettingsView view(
        loginItem_, [this] { ++opened_; }, [this] { ++closed_; });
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

// A refused change is announced: the error line is an alert that reads its text.
TEST_F(SettingsViewTest, TheErrorLineIsAnAlertReadingItsText) {
    useConfigHome(readOnlyConfigHome());
    SettingsView view(loginItem_, {}, {});
    view.show();
    clickCheckbox(view);
    ASSERT_TRUE(view.errorText().has_value());
    QAccessibleInterface* line = QAccessible::queryAccessibleInterface(view.errorLine());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->role(), QAccessible::AlertMessage);
    // The name is what a screen reader speaks, so it has to match the error text exactly.
    EXPECT_EQ(line->text(QAccessible::Name), *view.errorText());
    EXPECT_FALSE(line->state().invisible);
}

}  // namespace
}  // namespace zorvik

namespace zorvik {
namespace {

// An added setting sits under launch at login; Tab goes there next, then on to the rest.
TEST_F(SettingsViewTest, TabReachesAnAddedSettingRightAfterLaunchAtLogin) {
    SettingsView view(loginItem_, {}, {});
    view.show();
    view.activateWindow();
    // Key focus exists only in an active window. Without this wait, focusWidget() could be null
    // and the Tab presses would go nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.checkbox()->setFocus();
    QTest::keyClick(view.checkbox(), Qt::Key_Tab);
    // Remembers which widget follows the checkbox before anything is added. It has to be taken
    // before addSetting, because the loop below expects the same widget after the new buttons.
    const QWidget* afterBox = QApplication::focusWidget();
    ASSERT_NE(afterBox, view.checkbox());

    auto* setting = new QWidget;
    auto* first = new QPushButton(QStringLiteral("Первая"), setting);
    auto* second = new QPushButton(QStringLiteral("Вторая"), setting);
    // The setting has no layout, so both buttons would otherwise lie on top of each other at its
    // origin.
    second->move(0, 40);
    view.addSetting(setting);
    setting->show();
    view.checkbox()->setFocus();
    // With focus back on the checkbox, the first Tab should reach first, the second Tab second,
    // and the third the widget that used to come directly after the checkbox.
    const QWidget* expected[] = {first, second, afterBox};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected[i]) << "Tab " << i + 1;
    }
}

}  // namespace
}  // namespace zorvik
