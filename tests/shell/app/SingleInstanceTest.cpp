/*
 * Checks a lock that lets one holder at a time own a pair of directory and display, with several
 * holders inside one process. A lock file that can't be made counts as acquired, so only a live
 * holder refuses another.
 */
#include "shell/app/SingleInstance.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace zorvik {
namespace {

TEST(SingleInstance, SecondHolderInTheSameSessionIsRefusedUntilTheFirstEnds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.path().toStdString();
    // Kept by pointer so that reset() can release the lock in mid-test.
    auto first = std::make_unique<SingleInstance>(path, ":0");
    EXPECT_TRUE(first->acquired());
    // A temporary that ends with its statement: being refused must not free the first holder's
    // lock.
    EXPECT_FALSE(SingleInstance(path, ":0").acquired());
    EXPECT_TRUE(SingleInstance(path, ":1").acquired());  // another display, another session
    first.reset();
    EXPECT_TRUE(SingleInstance(path, ":0").acquired());
}

TEST(SingleInstance, NoPlaceForTheLockIsNotAnotherInstance) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string missing = dir.path().toStdString() + "/no/such/directory";
    SingleInstance first(missing, ":0");
    EXPECT_TRUE(first.acquired());
    EXPECT_TRUE(SingleInstance(missing, ":0").acquired());
}

TEST(SingleInstance, LockNameCannotLeaveTheDirectory) {
    struct Case {
        std::string display, expected;
    };
    // Colons and slashes become underscores while dots and hyphens stay, so "../../etc/x" ends as
    // one file name; an empty display becomes "session".
    const Case cases[] = {
        {":0", "zorvik-_0.lock"},
        {"wayland-0", "zorvik-wayland-0.lock"},
        {"../../etc/x", "zorvik-.._.._etc_x.lock"},
        {"", "zorvik-session.lock"},
    };
    for (const auto& c : cases) EXPECT_EQ(SingleInstance::lockName(c.display), c.expected);
}

}  // namespace
}  // namespace zorvik
