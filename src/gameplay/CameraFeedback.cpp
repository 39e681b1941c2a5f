#include "gameplay/CameraFeedback.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

namespace tambrell {

void CameraPosition::SetMenuUI() {
    if (auto* o = MainMenu.Get()) o->SetActive(!IsPlayStage);
}
void CameraPosition::SetUIGame() {
    if (auto* o = MainGame.Get()) o->SetActive(IsPlayStage);
}
void CameraPosition::SetLine() {
    if (auto* o = Line.Get()) o->SetActive(IsPlayStage);
}

void HitEffect::AddHitScore() {
    if (auto* img = imageHit.Get(); img && img->color.a <= 0.6f) img->color.a += 0.05f;
}

void HitEffect::OnUpdate() {
    // Per frame, not per second; it may end a little below 0 (transparent).
    if (auto* img = imageHit.Get(); img && img->color.a >= 0) img->color.a -= 0.03f;
}

float Camera2D::SizeFor(float screenWidth, float screenHeight) const {
    float size = static_cast<float>(Height) / 200.0f;
    if (screenWidth <= 0 || screenHeight <= 0 || Width <= 0 || Height <= 0) return size * 5.625f;
    Orientation now = screenHeight >= screenWidth ? Orientation::Portrait : Orientation::Landscape;
    if (std::find(OrientationArray.begin(), OrientationArray.end(), now) != OrientationArray.end()) {
        // A window narrower than the design shows more height so the design's
        // width still fits; a wider one keeps the design's height. (Taking the
        // difference of the two aspects instead reaches 0 and goes negative on
        // a landscape desktop window.)
        float design = static_cast<float>(Width) / Height;
        float window = screenWidth / screenHeight;
        size *= std::max(1.0f, design / window);
    }
    return size * 5.625f;
}

void Camera2D::Fit() {
    int w = GetEngine().ScreenWidth(), h = GetEngine().ScreenHeight();
    _fittedWidth = w;
    _fittedHeight = h;
    float size = SizeFor(static_cast<float>(w), static_cast<float>(h));
    for (auto& c : CameraArray)
        if (auto* cam = c.Get()) cam->OrthographicSize = size;
}

void Camera2D::OnUpdate() {
    if (GetEngine().ScreenWidth() != _fittedWidth || GetEngine().ScreenHeight() != _fittedHeight) Fit();
}

void BallFollow::OnUpdate() {
    auto& input = GetEngine().GetInput();
    if (input.TouchCount() == 0) return;
    auto* cam = engine::Camera::Main();
    if (!cam) return;
    auto p = input.GetTouch(0).Position;
    _lastTouch = cam->ScreenToWorldPoint({p.x, p.y, 0});
    GetTransform().SetPosition({_lastTouch.x, 1, _lastTouch.z});
}

void FieldCheck::OnUpdate() {
    if (auto* body = MainBall.Get()) engine::Log::Debug("{}", body->IsSleeping() ? "UDAH" : "Belum");
}

} // namespace tambrell
