// When Zorvik offers its XFCE panel plugin.
#include "shell/app/XfcePanelOffer.h"

#include <gtest/gtest.h>

namespace zorvik {
namespace {

using Answer = RememberedAnswers::Answer;

TEST(XfcePanelOfferTest, OffersOnlyAnInstalledPluginNotInTheRunningPanelNotAnsweredBefore) {
    struct Case {
        XfcePanelStatus status;
        Answer answer;
        bool offered;
    };
    const Case cases[] = {
        {{true, true, false}, Answer::none, true},
        {{true, true, false}, Answer::declined, false},
        {{true, true, false}, Answer::accepted, false},
        {{true, true, true}, Answer::none, false},    // already in the panel
        {{true, false, false}, Answer::none, false},  // not installed
        {{false, true, false}, Answer::none, false},  // no panel on the bus
        {{false, false, false}, Answer::none, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xfcePanelOffered(c.status, c.answer), c.offered)
            << c.status.panel << c.status.installed << c.status.inPanel << int(c.answer);
}

}  // namespace
}  // namespace zorvik
