/*
 * Gates each ad show, parks the caller's callbacks and plays them back once the back end reports
 * the end. A show that passes the gate stores its callbacks, raises the loading cover and calls
 * Show; one that doesn't is counted as unavailable and ends without touching the stored callbacks.
 * Back end notifications either log or queue jobs through WorkerManager, so callbacks, audio,
 * counters and popups are handled inside those jobs. Initialize has to run before a show, since it
 * registers this object as the listener that the finish arrives at.
 */
#include "meta/AdsManager.h"

#include "core/AudioManager.h"
#include "core/Const.h"
#include "core/Manager.h"
#include "core/Util.h"
#include "core/WorkerManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "meta/SimulatedAdPanel.h"
#include "popups/PopupInfo.h"
#include "popups/PopupManager.h"

namespace tambrell {
namespace {

const std::string INTERSTITIAL(Const::ADS_INTERSTITIAL);
const std::string REWARDED(Const::ADS_REWARDED_VIDEO);

// Anything that isn't the rewarded placement counts as interstitial, an unknown name included.
std::string KindOf(const std::string& placement) { return placement == REWARDED ? "rewarded" : "interstitial"; }

void SetFrontLoading(bool on) {
    if (auto* manager = Manager::GetInstance(); manager && manager->FrontLoading()) manager->FrontLoading()->SetActive(on);
}

} // namespace

// OnAdsFinish copies this reference into its jobs, which test it before use instead of capturing a
// bare this.
void AdsManager::OnCreate() { _self = engine::Ref<AdsManager>(this); }

void AdsManager::OnDestroy() {
    // The listener is withdrawn only if Initialize got as far as registering it.
    if (_listening)
        if (auto* backend = Backend()) backend->RemoveListener();
    _listening = false;
}

engine::AdsService* AdsManager::Backend() const { return GetEngine().GetPlatform().Ads.get(); }

bool AdsManager::IsEnabled() const { return Backend() && !Const::ADS_GAME_ID.empty(); }

void AdsManager::Initialize() {
    if (!IsEnabled()) {
        engine::Log::Info("[ADS] ads are switched off; no video is offered");
        return;
    }
    // The simulated back end draws on the popup canvas; the others ignore it.
    if (auto* manager = Manager::GetInstance(); manager && manager->Popup && manager->Popup->AdPanel())
        Backend()->SetPresenter(SimulatedAdPanel::Presenter(manager->Popup->AdPanel()));
    Backend()->Initialize(Const::ADS_GAME_ID, this);
    _listening = true;
}

void AdsManager::SetConsent(bool isConsent) {
    if (!IsEnabled()) return;
    const char* value = isConsent ? "True" : "False";
    Backend()->SetMetaData("gdpr", "consent", value);
    Backend()->SetMetaData("privacy", "consent", value);
}

void AdsManager::ShowInterstitialAd(Action onClose) {
    // IsEnabled comes first because it also proves that Backend() is not null for the IsReady
    // call.
    if (!IsEnabled() || !Backend()->IsReady(INTERSTITIAL)) {
        // Nobody asked for this one: no notice, the caller simply goes on.
        engine::Log::Info("[ADS] the interstitial is not shown: {}", IsEnabled() ? "not ready" : "ads are switched off");
        Count(INTERSTITIAL, "unavailable");
        if (onClose) onClose();
        return;
    }
    _onReward = nullptr; // a reward still pending from a rewarded show must not run now
    _onClose = std::move(onClose);
    _showing = true;
    SetFrontLoading(true);
    Backend()->Show(INTERSTITIAL);
}

void AdsManager::ShowRewardedVideoAd(Action onReward, Action onClose) {
    if (!IsEnabled() || !Backend()->IsReady(REWARDED)) {
        engine::Log::Info("[ADS] the rewarded video is not shown: {}", IsEnabled() ? "not ready" : "ads are switched off");
        Count(REWARDED, "unavailable");
        // onReward is dropped here and never runs; only the close callback goes on to the notice.
        HandleError(std::move(onClose));
        return;
    }
    // Callbacks and flag are set before Show, so the jobs of its finish find them in place.
    _onReward = std::move(onReward);
    _onClose = std::move(onClose);
    _showing = true;
    SetFrontLoading(true);
    Backend()->Show(REWARDED);
}

void AdsManager::HandleError(Action onFailed) {
    auto* manager = Manager::GetInstance();
    auto* info = manager && manager->Popup ? manager->Popup->Info() : nullptr;
    if (!info) {
        // Without the popups there is nobody to tell; the caller must not wait.
        engine::Log::Warning("[ADS] no popup for the no-fill notice");
        if (onFailed) onFailed();
    } else {
        info->SetKeyText("Ads/NoFill");
        if (onFailed) info->SetButtonListener(std::move(onFailed));
        info->Show();
    }
    // Also needed after a failed show, whose cover may still be up because no start ever lowered
    // it.
    SetFrontLoading(false);
}

// Missing map entries start at zero, so the first outcome of a kind becomes 1.
void AdsManager::Count(const std::string& placement, const std::string& outcome) { ++_shown[KindOf(placement)][outcome]; }

void AdsManager::OnAdsReady(const std::string& placement) { engine::Log::Info("{} ADS READY.", placement); }

void AdsManager::OnAdsError(const std::string& message) {
    engine::Log::Warning("[ADS] There is Error. Message : {}", message);
}

void AdsManager::OnAdsStart(const std::string&) {
    WorkerManager::AddJob([] {
        if (auto* manager = Manager::GetInstance(); manager && manager->Audio) manager->Audio->Mute();
        SetFrontLoading(false);
    });
}

// The order of queueing is the order of effects: count, then reward or notice, then close. A
// finished rewarded video queues three jobs; a skipped one queues two, the count and the close, so
// its reward doesn't run.
void AdsManager::OnAdsFinish(const std::string& placement, engine::AdResult result) {
    auto self = _self;
    WorkerManager::AddJob([self, placement, result] {
        if (self) self->Count(placement, engine::AdResultName(result));
    });
    if (result == engine::AdResult::Finished)
        WorkerManager::AddJob([self] {
            if (self) Util::ExecuteCallback(self->_onReward);
        });
    if (result == engine::AdResult::Failed)
        WorkerManager::AddJob([self, placement] {
            // The notice only for the video the player asked for; an
            // interstitial that failed has only been logged.
            if (self && placement == REWARDED) self->HandleError(nullptr);
        });
    WorkerManager::AddJob([self] {
        if (auto* manager = Manager::GetInstance(); manager && manager->Audio) manager->Audio->SyncVolume();
        if (!self) return;
        // Cleared before the callback, so a callback that starts another show leaves the flag
        // true.
        self->_showing = false;
        Util::ExecuteCallback(self->_onClose);
        SetFrontLoading(false);
    });
}

} // namespace tambrell
