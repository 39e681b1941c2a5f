#pragma once
// Around the table's view: the panels switched by the camera rig's
// transitions, the orthographic cameras fitted to the window, the hit flash,
// and three scene tools.

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/ui/Image.h"

#include <vector>

namespace engine {
class Camera;
class Rigidbody;
class MeshRenderer;
} // namespace engine

namespace tambrell {

class CameraPosition : public engine::Component {
public:
    engine::Ref<engine::SceneObject> MainMenu;
    engine::Ref<engine::SceneObject> MainGame;
    engine::Ref<engine::SceneObject> Line;
    bool IsPlayStage = false;

    void SetMenuUI();
    void SetUIGame();
    void SetLine();
};

/// A screen flash that brightens with every scoring hit (never above 0.65)
/// and fades by 0.03 of alpha per frame.
class HitEffect : public engine::Component {
public:
    engine::Ref<engine::Image> imageHit;
    void AddHitScore();

protected:
    void OnUpdate() override;
};

/// Fits the orthographic cameras to the window: the design's height in
/// world units, widened when the window is narrower than the design so the
/// table's width always fits. Refits when the window changes shape.
class Camera2D : public engine::Component {
public:
    enum class Orientation { Portrait, Landscape };
    std::vector<engine::Ref<engine::Camera>> CameraArray;
    int Width = 1080;
    int Height = 1920;
    std::vector<Orientation> OrientationArray;

    /// The orthographic size for a screen of this size (finite and positive
    /// for any positive size).
    float SizeFor(float screenWidth, float screenHeight) const;
    void Fit();

protected:
    void OnStart() override { Fit(); }
    void OnUpdate() override;

private:
    int _fittedWidth = 0, _fittedHeight = 0;
};

/// Follows the first touch over the table, at height 1.
class BallFollow : public engine::Component {
protected:
    void OnUpdate() override;

private:
    engine::Vec3 _lastTouch{0, 0, 0};
};

/// A diagnostic: whether the main ball's body rests, once per frame.
class FieldCheck : public engine::Component {
public:
    engine::Ref<engine::Rigidbody> MainBall;

protected:
    void OnUpdate() override;
};

/// A data holder for a mesh and how it is drawn.
class TargetMesh : public engine::Component {
public:
    enum class MeshType { Plain = 0, Skinned = 1 };
    MeshType Type = MeshType::Plain;
    engine::Ref<engine::MeshRenderer> Renderer;
};

} // namespace tambrell
