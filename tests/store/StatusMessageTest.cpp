/*
 * Checks how the store shows a status message and takes it down 2.8 seconds later. showMessage
 * sets the message at once and leaves a hide job on the manual loop, which the tests reach by
 * advancing time. A newer message replaces both the text and the pending job, and the job does not
 * keep the store alive. The last test checks the text form of random Uuid values on its own.
 */
#include <gtest/gtest.h>

#include <set>

#include "store/ManualRunLoop.h"
#include "store/MonitorStore.h"
#include "support/FakeHost.h"

namespace zorvik {
namespace {

using namespace std::chrono_literals;

class StatusMessages : public ::testing::Test {
  protected:
    testing::FakeHost host;
    ManualRunLoop loop;
    std::shared_ptr<MonitorStore> store = MonitorStore::create(host, loop);
};

TEST_F(StatusMessages, ShownAtOnceAndHiddenAfterTwoPointEightSeconds) {
    store->showMessage("Готово", false);
    ASSERT_TRUE(store->message());
    EXPECT_EQ(store->message()->text, "Готово");
    EXPECT_FALSE(store->message()->isError);
    EXPECT_EQ(store->messageAnimation(), MonitorStore::messageShowAnimation);
    // One millisecond short of the limit, then exactly on it: the message goes at 2800 ms, not
    // later.
    loop.advance(2799ms);
    EXPECT_TRUE(store->message());
    loop.advance(1ms);
    EXPECT_FALSE(store->message());
    EXPECT_EQ(store->messageAnimation(), MonitorStore::messageHideAnimation);
    EXPECT_EQ(MonitorStore::messageShowAnimation, (AnimationHint{AnimationCurve::easeOut, 0.15}));
    EXPECT_EQ(MonitorStore::messageHideAnimation, (AnimationHint{AnimationCurve::easeIn, 0.2}));
}

TEST_F(StatusMessages, ANewerMessageGetsItsOwnFullTime) {
    store->showMessage("первое", true);
    loop.advance(1s);
    store->showMessage("второе", false);
    EXPECT_EQ(store->message()->text, "второе");
    // 2.8 s after the first message but 1.8 s after the second, which is due to go at 3.8 s.
    loop.advance(1800ms);  // the first message's time is up: nothing happens
    ASSERT_TRUE(store->message());
    EXPECT_EQ(store->message()->text, "второе");
    loop.advance(1s);
    EXPECT_FALSE(store->message());
}

TEST_F(StatusMessages, EqualTextsAreDistinctShowingsAndABurstLeavesOneJob) {
    std::vector<StatusMessage> shown;
    store->addObserver([&](StoreProperty p) {
        // Hiding also notifies P::message, with no message set, so the check keeps dereferencing
        // valid and records showings alone.
        if (p == StoreProperty::message && store->message()) shown.push_back(*store->message());
    });
    for (int i = 0; i < 5; ++i) store->showMessage("Завершение отменено", true);
    ASSERT_EQ(shown.size(), 5u);
    std::set<std::string> ids;
    for (const auto& m : shown) ids.insert(m.id.text());
    EXPECT_EQ(ids.size(), 5u);
    // Text and error flag are equal here, so the difference comes from the id.
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_EQ(loop.pendingCount(), 1u);  // earlier hide jobs were cancelled
    loop.advance(2800ms);
    EXPECT_FALSE(store->message());
}

TEST_F(StatusMessages, HideJobDoesNothingOnceTheStoreIsGone) {
    int messageChanges = 0;
    store->addObserver([&messageChanges](StoreProperty p) {
        if (p == StoreProperty::message) ++messageChanges;
    });
    store->showMessage("x", false);
    ASSERT_EQ(messageChanges, 1);
    ASSERT_EQ(loop.pendingCount(), 1u);

    // Watches without owning, so that reset() below drops the fixture's reference and any owner
    // left would show.
    const std::weak_ptr<MonitorStore> watched = store;
    store.reset();
    EXPECT_TRUE(watched.expired()) << "the pending hide job keeps the store alive";
    // Passes the 2.8 s limit, so the job left on the loop comes due after its store is gone.
    loop.advance(3s);
    EXPECT_EQ(messageChanges, 1) << "the hide job reached a store that was released";
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST(Uuid, IsVersionFourWithTheStandardVariant) {
    // Repeated because the variant digit varies between values: its top two bits are fixed at
    // binary 10, which allows 8, 9, a or b.
    for (int i = 0; i < 50; ++i) {
        const auto id = Uuid::random();
        const auto text = id.text();
        ASSERT_EQ(text.size(), 36u);
        // Index 14 opens the third group and holds the version; index 19 opens the fourth and
        // holds the variant.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        EXPECT_EQ(text[8], '-');
        EXPECT_EQ(text[23], '-');
    }
    EXPECT_NE(Uuid::random(), Uuid::random());
}

}  // namespace
}  // namespace zorvik
