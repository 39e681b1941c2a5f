#pragma once
// The real game booted headless on a device with game services (so offers,
// interstitials and the rate rule are live), signed in, with no popup open,
// the scripted ads back end, and a stand-in game screen behind IStageFlow
// that counts what the end of a stage asked of it.

#include "GameHarness.h"

#include "core/Const.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/DataStatic.h"
#include "data/PlayerPrefManager.h"
#include "data/UserData.h"
#include "engine/ui/Label.h"
#include "meta/AdsManager.h"
#include "meta/BonusPrizeSettings.h"
#include "meta/IStageFlow.h"
#include "meta/PopupGameOver.h"
#include "popups/PopupBase.h"
#include "popups/PopupInfo.h"
#include "popups/PopupManager.h"
#include "popups/PopupRate.h"
#include "ui/TranslatedText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tambrell::test {

struct FlowCalls : IStageFlow {
    int Next = 0, Retries = 0, Menu = 0, Revives = 0, Refreshes = 0;
    void NextStage() override { ++Next; }
    void Retry() override { ++Retries; }
    void BackToMenu() override { ++Menu; }
    void Revive() override { ++Revives; }
    void RefreshNumber() override { ++Refreshes; }
};

class MetaFixture : public testing::Test {
protected:
    explicit MetaFixture(HarnessOptions options = {}) : h(std::move(options)) {}

    void SetUp() override {
        h.Device().GameServices = true;
        h.Boot();
        ASSERT_TRUE(h.RunUntilSignedIn());
        // From here the tests answer the popups themselves.
        h.SetPlayPrompts(false);
        PopupBase::HideAllActivePopup();
        ASSERT_TRUE(h.RunUntil(Idle, 2));
        IStageFlow::Register(&flow);
    }
    void TearDown() override { IStageFlow::Unregister(&flow); }

    static bool Idle() { return !PopupBase::AlredyTriggerClose(); }
    static PopupManager& Popups() { return *Manager::GetInstance()->Popup; }
    static PopupGameOver& Over() { return *Popups().GameOver(); }
    static BonusPrizeSettings& Bonus() { return *Popups().Bonus(); }
    static AdsManager& Ads() { return *Manager::GetInstance()->Ads; }
    static UserData& User() { return *DataSelf::GetInstance()->User(); }
    static DataStatic& Statics() { return *DataStatic::GetInstance(); }
    /// The record as stored (not the one in memory).
    static UserData Stored() {
        auto stored = Manager::GetInstance()->PlayerPref->LoadTable<UserData>();
        EXPECT_TRUE(stored.has_value());
        return stored.value_or(UserData{});
    }
    /// The info popup without resetting it (the popup service's Info() does).
    static PopupInfo& InfoPopup() { return *Popups().Canvas()->Find("PopupInfo")->GetComponent<PopupInfo>(); }
    static bool NoFillShown() {
        auto& info = InfoPopup();
        return info.IsPopupActive() && info.TitleText && info.TitleText->Key == "PopupTitle/Ads/NoFill";
    }
    int ShowsOf(const std::string& placement) const {
        auto& shows = const_cast<GameHarness&>(h).Ads().Shows;
        return static_cast<int>(std::count(shows.begin(), shows.end(), placement));
    }
    static bool Active(const engine::Ref<engine::SceneObject>& o) { return o && o->ActiveInHierarchy(); }
    /// A record and the run's counters as a new run would have them.
    void StartFrom(int stage, int dollars) {
        User().CurrentStage = stage;
        User().UserTotalDollar = dollars;
        Manager::GetInstance()->PlayerPref->SaveTable<UserData>(true);
        Statics().InterstitialAdsCount = Const::INTERSTITIAL_ADS_COUNT;
        Statics().CheckRateCount = Const::CHECKING_RATE;
        h.Ads().Shows.clear();
    }
    /// Presses the offer through the input path, once the popup has opened.
    void TakeOffer() {
        ASSERT_TRUE(h.RunUntil(Idle, 2));
        ASSERT_TRUE(h.Click(Over().ReviveDoubleButton->Path()));
        h.RunFrames(2); // the back end's notifications run as next-frame jobs
    }

    GameHarness h;
    FlowCalls flow;
};

} // namespace tambrell::test
