#pragma once
// The options panel's scene: its four pages built into the panel's root
// object, wired to the game screen.

namespace engine {
class SceneObject;
}

namespace tambrell {
class GameScreen;
}

namespace tambrell::content {

/// Fills `root` (a full-screen panel, hidden) with the pages and their
/// controller.
void BuildOptionsPanel(engine::SceneObject& root, GameScreen& screen);

} // namespace tambrell::content
