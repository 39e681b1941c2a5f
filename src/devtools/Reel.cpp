/*
 * Moves a reel's children down each frame while it spins and deals them onto fixed offsets when it
 * stops, doing both in heights summed over the parents.
 */
#include "devtools/Reel.h"

#include "devtools/Slots.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace tambrell {

float Reel::WorldHeight(const engine::SceneObject& object) {
    float height = 0;
    for (const auto* o = &object; o && !o->GetComponent<Slots>(); o = o->Parent())
        if (auto* rect = o->GetComponent<engine::RectTransform>()) height += rect->AnchoredPosition.y;
    return height;
}

void Reel::SetWorldHeight(engine::SceneObject& object, float height) {
    auto* rect = object.GetComponent<engine::RectTransform>();
    if (!rect) return;
    float parent = object.Parent() && !object.GetComponent<Slots>() ? WorldHeight(*object.Parent()) : 0;
    // Undoes the sum of WorldHeight: below a parent at 50, a height of 200 becomes an anchored
    // 150.
    rect->AnchoredPosition.y = height - parent;
}

void Reel::StartSpin() {
    spin = true;
    speed = START_SPEED;
}

void Reel::Stop(engine::Random& random) {
    spin = false;
    auto offsets = OFFSETS;
    // Without repetition: each child takes one of the offsets left.
    for (std::size_t i = offsets.size(); i > 1; --i)
        std::swap(offsets[i - 1], offsets[static_cast<std::size_t>(random.Range(0, static_cast<int>(i)))]);
    const float base = Owner().Parent() ? WorldHeight(*Owner().Parent()) : 0;
    // Children beyond the sixth stay where they are; with fewer, some offsets go unused.
    const std::size_t placed = std::min(Owner().ChildCount(), offsets.size());
    for (std::size_t i = 0; i < placed; ++i) SetWorldHeight(*Owner().Child(i), base + offsets[i]);
}

void Reel::OnUpdate() {
    const double delta = GetEngine().GetTime().DeltaTime();
    // A negative value means no frame yet, so the first is taken whole. Later, 0.016 followed by a
    // frame of 0.066 gives 0.026. This also runs while stopped, so a spin starts with a settled
    // value.
    _smoothedDelta = _smoothedDelta < 0 ? delta : _smoothedDelta + (delta - _smoothedDelta) * SMOOTHING;
    if (!spin) return;
    const float step = speed * static_cast<float>(_smoothedDelta);
    for (std::size_t i = 0; i < Owner().ChildCount(); ++i) {
        auto& child = *Owner().Child(i);
        float height = WorldHeight(child) - step;
        // Keeps the overshoot: a height of -2 becomes 598, so the spacing between children holds.
        if (height <= 0) height += WRAP;
        SetWorldHeight(child, height);
    }
}

} // namespace tambrell
