#pragma once
// Everything the game builds in code: its two scenes and its scene-object
// assets, registered with the engine under their keys.

namespace engine {
class Engine;
}

namespace tambrell::content {

/// Registers the scenes (by build index) and the scene-object assets.
void Register(engine::Engine& engine);

void RegisterSplashScene(engine::Engine& engine);
void RegisterGameScene(engine::Engine& engine);
void RegisterLoadingPrefabs(engine::Engine& engine);
void RegisterPopups(engine::Engine& engine);
void RegisterTutorialPrefabs(engine::Engine& engine);

} // namespace tambrell::content
