#pragma once
// Scene switching behind the front loading indicator, with its settings
// asset "SceneData".
//
// A change loads the next scene in the background with its activation held,
// keeps the loading indicator up for at least LoadingTimeMin when the target
// shows it, then lets the scene in and runs the caller's callback once.

#include "core/Enum.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Task.h"

#include <functional>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <vector>

namespace tambrell {

class AddressableManager;

/// The scene settings asset.
struct SceneData {
    struct Entry {
        Enum::Scene Scene;
        bool ShowLoading;
    };
    std::vector<Entry> Data;
    float LoadingTimeMin = 2;
    /// Built from Data; a later pair for the same scene overrides an earlier one.
    std::map<Enum::Scene, bool> Dictionary;

    /// Reads the asset's JSON form; throws naming the member that is wrong.
    static SceneData FromJson(const nlohmann::json& j, const std::string& file);
};

class SceneManager : public engine::Component {
public:
    engine::Task<bool> LoadAssetAsync(AddressableManager& addressable);
    void SetLoadingObject(engine::SceneObject* loading) { _loadingObject = engine::Ref<engine::SceneObject>(loading); }
    /// Starts a change; `callback` runs once when the new scene is active.
    /// Throws std::out_of_range (and starts nothing) before the settings are
    /// loaded or for a scene the settings do not list.
    void ChangeScene(Enum::Scene nextScene, std::function<void()> callback);
    bool IsChanging() const { return static_cast<bool>(_routine); }
    const SceneData* GetSceneData() const { return _sceneData.get(); }
    Enum::Scene CurrentScene() const { return _currentScene; }

protected:
    void OnCreate() override;

private:
    engine::Routine ChangeRoutine(Enum::Scene nextScene, bool showLoading);

    std::shared_ptr<SceneData> _sceneData;
    std::function<void()> _callback;
    float _timer = 0;
    engine::RoutineHandle _routine;
    engine::Ref<engine::SceneObject> _loadingObject;
    Enum::Scene _currentScene = Enum::Scene::Splash;
};

} // namespace tambrell
