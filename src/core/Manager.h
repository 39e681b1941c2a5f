#pragma once
// The service registry: one object that carries every scene-wide service,
// found as Manager::GetInstance(), kept across scenes with all its services.
//
// The registry knows its services by name only. Creating them, loading their
// assets and wiring them together is the composition root's work
// (boot/ServiceComposition.cpp), the one file that knows them all, so that
// this room leans on the engine alone.

#include "core/Singleton.h"
#include "engine/routine/Task.h"

namespace tambrell {

class AddressableManager;
class SceneManager;
class PopupManager;
class RequestManager;
class PlayerPrefManager;
class LoginManager;
class AudioManager;
class TutorialManager;
class AdsManager;
class WorkerManager;
struct StoreNotice;

class Manager : public Singleton<Manager> {
public:
    // Filled at creation, in this order, and never replaced.
    AddressableManager* Addressable = nullptr;
    SceneManager* Scene = nullptr;
    PopupManager* Popup = nullptr;
    RequestManager* Request = nullptr;
    PlayerPrefManager* PlayerPref = nullptr;
    LoginManager* Login = nullptr;
    AudioManager* Audio = nullptr;
    TutorialManager* Tutorial = nullptr;
    AdsManager* Ads = nullptr;
    WorkerManager* Worker = nullptr;

    /// The full-screen front loading indicator; empty until LoadAssetsAsync.
    engine::SceneObject* FrontLoading() const { return _frontLoading.Get(); }

    /// Loads the registry's own assets, each step after the one before; a
    /// failing step fails the task and the later steps do not run. Steps that
    /// completed are not repeated when it runs again (a retry after a failure).
    engine::Task<bool> LoadAssetsAsync();

protected:
    void OnAwake() override;

private:
    /// The local store's notices go to the info popup, but only into a quiet
    /// game scene: the popup is shared, and the sign-in and the request
    /// channel would write over a notice shown while they still use it.
    bool ShowStoreNotice(const StoreNotice& notice);

    engine::Ref<engine::SceneObject> _frontLoading;
    /// Unscaled time since which the game scene has been quiet; negative: not quiet.
    double _quietSince = -1;
    /// Steps of LoadAssetsAsync already done.
    int _loadedSteps = 0;
};

} // namespace tambrell
