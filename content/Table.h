#pragma once
// The game scene's table, built in code in a few pieces that hand each other
// what they made. Geometry in world units: balls have radius 1 and rest on
// the floor (top at y = 0, centres at y = 1); the walls' inner faces stand at
// x = +-16.5, z = -16 and z = 34; the main ball starts at (0, 1, -12); the
// camera looks straight down with +z up the screen.

#include "content/Fonts.h"
#include "core/Enum.h"
#include "engine/math/Math.h"

#include <memory>
#include <vector>

namespace engine {
class Camera;
class MeshRenderer;
class ParticleSystem;
class Font;
class Material;
class Rigidbody;
class Scene;
class SceneObject;
class Texture;
} // namespace engine

namespace tambrell {
class BallPower;
class FieldInventory;
class GameScreen;
class HitEffect;
class LauncherType;
class ScoreList;
class ScoreObjectPooler;
class SparkSystem;
class StageSettings;
class TrailBasePooler;
} // namespace tambrell

namespace tambrell::content::table {

constexpr float WALL_INNER_X = 16.5f;
constexpr float WALL_NEAR_Z = -16;
constexpr float WALL_FAR_Z = 34;
constexpr float BALL_RADIUS = 1;
constexpr engine::Vec3 MAIN_BALL_START{0, 1, -12};
constexpr int BOUNCY_BALLS = 12;
constexpr int LAUNCHERS = 5;

/// Physics layers of the table. Layer 0 is every ball in play, walls and floor.
enum Layer : int {
    LAYER_DEFAULT = 0,
    /// A ball held or just thrown by a launcher: passes through launcher bodies.
    LAYER_HELD = 8,
    LAYER_LAUNCHER_BODY = 9,
    LAYER_LAUNCHER_TOP = 10,
    /// The aiming area: touched by the pointer's ray only.
    LAYER_AIM = 11,
};

/// Camera design resolution: Camera2D turns 720 x 1280 into a view 72 units
/// high, 40.5 wide on a 9:16 window.
constexpr int DESIGN_WIDTH = 720;
constexpr int DESIGN_HEIGHT = 1280;
/// The view's centre on the table: leaves 8 units above the far wall for
/// the score strip and 12 below the near wall for the shot controls.
constexpr float CAMERA_Z = 7;

/// What the pieces hand each other while the scene is built.
struct Parts {
    engine::Camera* Camera = nullptr;
    StageSettings* Stage = nullptr;
    ScoreList* Scores = nullptr;
    BallPower* Power = nullptr;
    GameScreen* Screen = nullptr;
    HitEffect* Flash = nullptr;
    TrailBasePooler* Trails = nullptr;
    SparkSystem* Sparks = nullptr;
    ScoreObjectPooler* ScoreLabels = nullptr;
    engine::SceneObject* MainBall = nullptr;
    engine::SceneObject* Hud = nullptr;
    engine::SceneObject* Floor = nullptr;
    /// The table and its surroundings: hidden while a menu panel covers them.
    engine::SceneObject* GameWorld = nullptr;
    /// The camera's parent; its transitions swing the view between the menu
    /// and the table.
    engine::SceneObject* CameraRig = nullptr;
    /// The game screen's canvas (the HUD, the menu and its panels).
    engine::SceneObject* Canvas = nullptr;
    FieldInventory* Fields = nullptr;
};

// --- the pieces, in the order the scene builds them -------------------------
/// Camera, light, floor, walls, aiming area and the layer matrix.
void BuildGeometry(engine::Scene& scene, Parts& parts);
/// Score, trail and spark pools with their prefabs.
void BuildPools(engine::Scene& scene, Parts& parts);
// (The stage rules' object is made by the scene itself, between the pools
// and the balls, which reach it through Parts::Stage.)
/// Main ball, bouncy balls and their layouts.
void BuildBalls(engine::Scene& scene, Parts& parts);
/// Launchers and their places.
void BuildLaunchers(engine::Scene& scene, Parts& parts);
/// The shot's objects on the table (aim, guides, the aim line) and BallPower.
void BuildShot(engine::Scene& scene, Parts& parts);
/// The HUD, the shot controls and the game screen's canvas.
void BuildHud(engine::Scene& scene, Parts& parts);
/// The main menu, the menu's panels, the camera's transitions and the game
/// screen that switches between them.
void BuildMenus(engine::Scene& scene, Parts& parts);
/// The first start's tutorial cards over the menu (after the menu is built).
void BuildTutorial(engine::Scene& scene, Parts& parts, GameScreen& screen);
/// The developer panels (only built with `--dev`).
void BuildDevPanels(engine::Scene& scene, Parts& parts, GameScreen& screen);

// --- looks, made once and shared ---------------------------------------------
/// The five tiers: colour and a second cue (Metal plain matte, Bronze one
/// ring, Silver two rings, Gold a star, Diamond cut facets).
std::shared_ptr<engine::Material> TierMaterial(BouncyBallSkin tier);
/// Main-ball skins Ball0 .. Ball9.
std::shared_ptr<engine::Material> MainBallMaterial(int index);
std::shared_ptr<engine::Material> FireBallMaterial();
std::shared_ptr<engine::Material> IceBallMaterial();
/// Field skins Field1 .. Field3 (any other id: Field1).
std::shared_ptr<engine::Material> FieldMaterial(ItemId field);
/// Launcher skins: full colour and spent (grey) looks of a launcher skin item.
std::shared_ptr<engine::Material> LauncherMaterial(ItemId skin, bool spent);
/// Top of a launcher of a kind (the spinning part).
std::shared_ptr<engine::Material> LauncherTopMaterial(LauncherSkin kind);
/// The particle emitter of a trail item (Trail1 .. Trail3; any other id:
/// Trail1), made as a child of `parent`.
engine::ParticleSystem& TrailParticles(engine::SceneObject& parent, ItemId trail);
/// A launcher's look as on the table (the pad and its top) under `parent`,
/// with the skin's full-colour material; returns the pad's renderer.
engine::MeshRenderer& LauncherLook(engine::SceneObject& parent, ItemId skin);
/// Grade pictures shown with the power bar.
std::shared_ptr<engine::Texture> GradeTexture(PowerBarImage grade);
/// The hit flash: clear in the middle, glowing at the edges.
std::shared_ptr<engine::Texture> FlashTexture();
/// Two triangles: the fast-forward sign.
std::shared_ptr<engine::Texture> FastForwardTexture();
/// A ring (outline of a ball) for the aim marker.
std::shared_ptr<engine::Texture> RingTexture();
/// A soft dark ring: the shade a ball casts round itself on the cloth.
std::shared_ptr<engine::Texture> ShadeTexture();
using content::DisplayFont;

} // namespace tambrell::content::table
