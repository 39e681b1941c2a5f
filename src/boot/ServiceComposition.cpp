// The composition root: the one place that knows every service of the
// registry by its concrete type, creates them, loads their assets in order,
// and fills the hooks through which the lower rooms reach the services above
// them (the audio's record and table, the store's notices).
#include "core/Manager.h"

#include "core/AddressableManager.h"
#include "core/AudioManager.h"
#include "core/SceneManager.h"
#include "core/WorkerManager.h"
#include "data/DataSelf.h"
#include "data/DataStatic.h"
#include "data/PlayerPrefManager.h"
#include "devtools/DevFlags.h"
#include "engine/core/Engine.h"
#include "meta/AdsManager.h"
#include "popups/PopupInfo.h"
#include "popups/PopupManager.h"
#include "server/LoginManager.h"
#include "server/RequestManager.h"
#include "tutorial/TutorialManager.h"

namespace tambrell {

void Manager::OnAwake() {
    auto& o = Owner();
    Addressable = &o.AddComponent<AddressableManager>();
    Scene = &o.AddComponent<SceneManager>();
    Popup = &o.AddComponent<PopupManager>();
    Request = &o.AddComponent<RequestManager>();
    PlayerPref = &o.AddComponent<PlayerPrefManager>();
    Login = &o.AddComponent<LoginManager>();
    Audio = &o.AddComponent<AudioManager>();
    Tutorial = &o.AddComponent<TutorialManager>();
    Ads = &o.AddComponent<AdsManager>();
    Worker = &o.AddComponent<WorkerManager>();
    Audio->SetVolumeSource([]() -> std::optional<AudioManager::Volumes> {
        const DataSelf* self = DataSelf::GetInstance();
        const DeviceData* device = self ? self->Device() : nullptr;
        if (!device) return std::nullopt;
        // The music follows BGM; both effect channels follow SFX.
        return AudioManager::Volumes{device->BGM, device->SFX};
    });
    Audio->SetChannelTable([](Enum::Sound sound) -> std::optional<Enum::AudioSource> {
        const DataStatic* data = DataStatic::GetInstance();
        const GameInitData* init = data ? data->InitData() : nullptr;
        if (!init) return std::nullopt;
        return init->GetAudioType(sound);
    });
    // The sign-in's ads step: the service starts, and takes the consent, from
    // the sign-in; the sequence itself knows no ads.
    Login->SetAdsStep(
        [ads = engine::Ref<AdsManager>(Ads)] {
            if (ads) ads->Initialize();
        },
        [ads = engine::Ref<AdsManager>(Ads)](bool isConsent) {
            if (ads) ads->SetConsent(isConsent);
        });
    // A start stage asked for on the command line goes over the player's
    // record as soon as the sign-in has loaded it.
    Login->SetAfterLocalData(DevFlags::ApplyStartStage);
    Request->SetLoginSequenceQuery([login = engine::Ref<LoginManager>(Login)] { return login && login->IsLoginSequence(); });
}

engine::Task<bool> Manager::LoadAssetsAsync() {
    engine::Ref<Manager> self(this);
    if (_loadedSteps < 1) {
        auto* loading = co_await Addressable->InstantiateAsync("LoadingFront", &Owner());
        _frontLoading = engine::Ref<engine::SceneObject>(loading);
        loading->SetActive(false);
        _loadedSteps = 1;
    }
    if (_loadedSteps < 2) {
        co_await Scene->LoadAssetAsync(*Addressable);
        _loadedSteps = 2;
    }
    if (_loadedSteps < 3) {
        co_await Popup->LoadAssetAsync(*Addressable);
        _loadedSteps = 3;
    }
    if (_loadedSteps < 4) {
        co_await Request->LoadAssetAsync(*Addressable);
        _loadedSteps = 4;
    }
    if (_loadedSteps < 5) {
        co_await Audio->LoadAssetAsync(*Addressable);
        _loadedSteps = 5;
    }
    Scene->SetLoadingObject(_frontLoading.Get());
    Request->SetFrontLoading(_frontLoading.Get());
    PlayerPref->SetNoticeSink([self](const StoreNotice& notice) { return self && self->ShowStoreNotice(notice); });
    co_return true;
}

bool Manager::ShowStoreNotice(const StoreNotice& notice) {
    auto& engine = GetEngine();
    auto* scene = engine.ActiveScene();
    bool quiet = scene && scene->BuildIndex() == 1 && !(_frontLoading && _frontLoading->ActiveInHierarchy()) &&
                 !(Login && Login->IsLoginSequence()) && PopupBase::PopupStack().empty() &&
                 !PopupBase::AlredyTriggerClose();
    double now = engine.GetTime().UnscaledTime();
    if (!quiet) {
        _quietSince = -1;
        return false;
    }
    // A moment of calm: a scene that has just opened starts its own popups
    // and sign-in in its first frames.
    if (_quietSince < 0) _quietSince = now;
    if (now - _quietSince < 0.5) return false;
    auto* info = Popup ? Popup->Info() : nullptr;
    if (!info) return false;
    info->SetKeyText(notice.KeyText);
    if (info->InfoText)
        for (const auto& [placeholder, value] : notice.Values) info->InfoText->SetValue(placeholder, value);
    info->Show();
    _quietSince = -1;
    return true;
}

} // namespace tambrell
