/*
 * Runs the registration of both scenes, the loading, popup and tutorial prefabs in turn, then
 * registers a bare object holding a LocalizationObject under DataSelf::LOCALIZATION_KEY.
 */
#include "content/Content.h"

#include "content/Palette.h"
#include "data/DataSelf.h"
#include "engine/core/Engine.h"

namespace tambrell::content {

void Register(engine::Engine& engine) {
    RegisterSplashScene(engine);
    RegisterGameScene(engine);
    RegisterLoadingPrefabs(engine);
    RegisterPopups(engine);
    RegisterTutorialPrefabs(engine);
    engine.Assets().RegisterPrefab(DataSelf::LOCALIZATION_KEY,
                                   [](engine::SceneObject& o) { o.AddComponent<LocalizationObject>(); });
}

} // namespace tambrell::content
