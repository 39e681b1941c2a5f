#pragma once
// Scene switching behind the front loading indicator, with its settings
// asset "SceneData".
//
// Built so far: the settings asset and the loading object hand-over, which the
// boot needs. The background change itself (ChangeScene) is not built yet.

#include "core/Enum.h"
#include "engine/core/Object.h"
#include "engine/routine/Task.h"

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
    const SceneData* GetSceneData() const { return _sceneData.get(); }
    Enum::Scene CurrentScene() const { return _currentScene; }

protected:
    void OnCreate() override;

private:
    std::shared_ptr<SceneData> _sceneData;
    engine::Ref<engine::SceneObject> _loadingObject;
    Enum::Scene _currentScene = Enum::Scene::Splash;
};

} // namespace tambrell
