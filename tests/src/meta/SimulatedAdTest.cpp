// The desktop's simulated advertisement in the real game: labelled as
// simulated, Skip while it runs, Close at its end, and the interstitial
// closable at once; its notifications come from the back end's own thread.
#include "MetaFixture.h"

#include "engine/ui/Button.h"
#include "meta/SimulatedAdPanel.h"

using namespace tambrell;
using tambrell::test::MetaFixture;

namespace {

test::HarnessOptions ConfiguredAds() {
    test::HarnessOptions o;
    o.ConfiguredAds = true; // the configuration's default: simulated
    return o;
}

class SimulatedAdTest : public MetaFixture {
protected:
    SimulatedAdTest() : MetaFixture(ConfiguredAds()) {}
    static SimulatedAdPanel& Panel() { return *Popups().AdPanel(); }
    static bool Visible(const engine::Ref<engine::Button>& b) { return b && b->Owner().ActiveInHierarchy(); }
};

TEST_F(SimulatedAdTest, SaysItIsSimulatedAndEndsWithSkipOrClose) {
    ASSERT_TRUE(h.RunUntil([] { return Ads().IsEnabled(); }, 1));
    h.RunSeconds(1.1); // ready about a second after the service started
    int rewards = 0, closes = 0;
    Ads().ShowRewardedVideoAd([&] { ++rewards; }, [&] { ++closes; });
    h.RunFrames(2);
    ASSERT_TRUE(Panel().IsOpen()) << "no fill: " << NoFillShown();
    auto* label = Panel().Owner().Find("Panel/Stripe/Label")->GetComponent<TranslatedText>();
    EXPECT_EQ(label->Key, "Ads/Simulated");
    EXPECT_TRUE(Visible(Panel().SkipButton));
    EXPECT_FALSE(Visible(Panel().CloseButton));
    ASSERT_TRUE(h.Click(Panel().SkipButton->Owner().Path()));
    h.RunFrames(3);
    EXPECT_FALSE(Panel().IsOpen());
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(closes, 1);

    Ads().ShowRewardedVideoAd([&] { ++rewards; }, [&] { ++closes; });
    h.RunSeconds(SimulatedAdPanel::AD_SECONDS + 0.1);
    EXPECT_FALSE(Visible(Panel().SkipButton));
    ASSERT_TRUE(Visible(Panel().CloseButton));
    ASSERT_TRUE(h.Click(Panel().CloseButton->Owner().Path()));
    h.RunFrames(3);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(closes, 2);

    // The interstitial: the same card, closable at once.
    Ads().ShowInterstitialAd([&] { ++closes; });
    h.RunFrames(2);
    ASSERT_TRUE(Visible(Panel().CloseButton));
    EXPECT_FALSE(Visible(Panel().SkipButton));
    ASSERT_TRUE(h.Click(Panel().CloseButton->Owner().Path()));
    h.RunFrames(3);
    EXPECT_EQ(closes, 3);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(Ads().Shown().at("interstitial").at("skipped"), 1);
}

} // namespace
