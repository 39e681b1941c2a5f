#pragma once
// The game's one door to the ads back end (the run's AdsService): it
// initialises it, passes on consent, shows the interstitial and the rewarded
// video, and turns the back end's notifications into the caller's two
// callbacks (reward: watched to the end; close: over, whatever happened).
// Each callback runs at most once.
//
// The back end notifies from its own thread; every effect of a notification
// is queued on the main-thread worker and runs there in the next frame, in
// the order queued (after a watched video: the reward, then the close, in
// one frame).
//
// Ads are off when the run has no back end or the ads game id is empty. Then
// the game offers no video at all (IsEnabled), and a show that happens anyway
// goes down the error path. The error path differs by kind: a rewarded show
// is something the player asked for, so they see the "Ads/NoFill" notice and
// the close callback runs when they close it; an interstitial they never
// asked for is only logged and its close callback runs at once.

#include "engine/core/Object.h"
#include "engine/services/AdsService.h"

#include <functional>
#include <map>
#include <string>

namespace tambrell {

class AdsManager : public engine::Component, private engine::AdsListener {
public:
    using Action = std::function<void()>;

    void Initialize();
    void SetConsent(bool isConsent);
    void ShowInterstitialAd(Action onClose);
    void ShowRewardedVideoAd(Action onReward, Action onClose);

    /// Whether videos may be offered at all (ads not switched off).
    bool IsEnabled() const;
    /// From a show until its close callback has run (the game holds its
    /// input meanwhile).
    bool IsShowing() const { return _showing; }

    /// Shows by kind ("interstitial", "rewarded") and outcome ("finished",
    /// "skipped", "failed", "unavailable"), for the run report.
    const std::map<std::string, std::map<std::string, int>>& Shown() const { return _shown; }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    engine::AdsService* Backend() const;
    /// The "Ads/NoFill" notice; `onFailed` runs when the player closes it.
    void HandleError(Action onFailed);
    void Count(const std::string& placement, const std::string& outcome);

    // Called on the back end's thread: they only log or queue jobs.
    void OnAdsReady(const std::string& placement) override;
    void OnAdsError(const std::string& message) override;
    void OnAdsStart(const std::string& placement) override;
    void OnAdsFinish(const std::string& placement, engine::AdResult result) override;

    engine::Ref<AdsManager> _self;
    Action _onReward;
    Action _onClose;
    bool _showing = false;
    bool _listening = false;
    std::map<std::string, std::map<std::string, int>> _shown;
};

} // namespace tambrell
