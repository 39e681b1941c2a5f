// The game scene: the table seen from above, its balls and launchers, the
// stage rules, the shot controls and the interface over them.
#include "content/Content.h"
#include "content/Table.h"
#include "core/Enum.h"
#include "devtools/DevFlags.h"
#include "engine/core/Engine.h"
#include "gameplay/Scoring.h"
#include "gameplay/StageSettings.h"
#include "screens/GameScreen.h"

namespace tambrell::content {
namespace {

void BuildGame(engine::Scene& scene) {
    table::Parts parts;
    table::BuildGeometry(scene, parts);
    table::BuildPools(scene, parts);
    auto& rules = scene.CreateObject("StageSettings");
    parts.Stage = &rules.AddComponent<StageSettings>();
    parts.Stage->ScoreList = engine::Ref<ScoreList>(parts.Scores);
    // A ball found outside the rails is put back on the table.
    parts.Stage->TableHalfWidth = table::WALL_INNER_X;
    parts.Stage->TableNear = table::WALL_NEAR_Z;
    parts.Stage->TableFar = table::WALL_FAR_Z;
    table::BuildBalls(scene, parts);
    table::BuildLaunchers(scene, parts);
    table::BuildShot(scene, parts);
    table::BuildHud(scene, parts);
    table::BuildMenus(scene, parts);
    if (DevFlags::DevPanels()) table::BuildDevPanels(scene, parts, *parts.Screen);
}

} // namespace

void RegisterGameScene(engine::Engine& engine) {
    engine.RegisterScene(static_cast<int>(Enum::Scene::Game), {"Game", BuildGame, {}});
}

} // namespace tambrell::content
