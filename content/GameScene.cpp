// The game scene. So far: the screen controller over the table's felt.
#include "content/Content.h"
#include "content/Palette.h"
#include "core/Enum.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "screens/GameScreen.h"

namespace tambrell::content {
namespace {

void BuildGame(engine::Scene& scene) {
    auto& root = scene.CreateObject("GameScreen");
    root.AddComponent<engine::Canvas>();
    auto& edge = root.CreateChild("TableEdge").AddComponent<engine::Image>();
    edge.color = palette::FeltEdge;
    auto& felt = root.CreateChild("Felt").AddComponent<engine::Image>();
    felt.color = palette::Felt;
    felt.shape = engine::Image::Shape::Rounded;
    felt.cornerRadius = 0.06f;
    felt.anchorMin = {0.04f, 0.03f};
    felt.anchorMax = {0.96f, 0.97f};
    root.AddComponent<GameScreen>();
}

} // namespace

void RegisterGameScene(engine::Engine& engine) {
    engine.RegisterScene(static_cast<int>(Enum::Scene::Game), {"Game", BuildGame, {}});
}

} // namespace tambrell::content
