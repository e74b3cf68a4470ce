/*
 * Checks that Qt's own texts turn Russian once the translation is installed in the running
 * application, and that a folder without it changes nothing.
 */
#include "shell/app/QtTranslation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace zorvik {
namespace {

// The scroll bar's own menu, as a person opens it on the process list.
QString scrollHere() {
    return QCoreApplication::translate("QScrollBar", "Scroll here");
}

TEST(QtTranslation, QtsOwnTextsReadInRussian) {
    // Holds only while no translation is installed, so this test must come before anything else in
    // the process that installs one.
    ASSERT_EQ(scrollHere(), "Scroll here");
    ASSERT_TRUE(installRussianQtTranslation(*QCoreApplication::instance()))
        << "Qt's Russian translation is not installed (qt6-translations-l10n)";
    EXPECT_EQ(scrollHere(), "Прокрутить сюда");
    EXPECT_EQ(QCoreApplication::translate("QScrollBar", "Top"), "Вверх");
}

TEST(QtTranslation, AFolderWithoutItLeavesQtAsItWas) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // Compared with its own earlier value, not with English: the test above may have left Russian
    // installed.
    const QString before = QCoreApplication::translate("QPlatformTheme", "Cancel");
    EXPECT_FALSE(installRussianQtTranslation(*QCoreApplication::instance(), empty.path()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), before);
}

}  // namespace
}  // namespace zorvik
