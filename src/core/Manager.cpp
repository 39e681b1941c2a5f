#include "core/Manager.h"

#include "core/AddressableManager.h"
#include "core/AudioManager.h"
#include "core/SceneManager.h"
#include "core/WorkerManager.h"
#include "data/PlayerPrefManager.h"
#include "popups/PopupManager.h"
#include "meta/AdsManager.h"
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
    co_return true;
}

} // namespace tambrell
