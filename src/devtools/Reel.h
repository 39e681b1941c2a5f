#pragma once
// One reel of the developer's keyboard reel toy (see Slots; built only with
// `--dev`). While `spin` is set, each child runs down at `speed` units a
// second of smoothed frame time and jumps up by WRAP once it reaches height
// 0; stopping places the children at distinct offsets round the reel's
// parent.
//
// Heights are the toy's world: reference units of the canvas above the
// Slots object's own point, found by adding up the anchored heights of an
// object and its parents. So every piece of the toy is anchored at the
// centre of its parent, with a centred pivot, for those heights to add up.

#include "engine/core/Object.h"

#include <array>

namespace engine {
class Random;
}

namespace tambrell {

class Reel : public engine::Component {
public:
    /// How far a child that has run out at the bottom jumps up.
    static constexpr float WRAP = 600;
    static constexpr float START_SPEED = 100;
    /// Where the children stop, above the height of the reel's parent; one
    /// child to an offset, so at most six are placed.
    static constexpr std::array<float, 6> OFFSETS{200, 100, 0, -100, -200, -300};
    /// How much of each new frame time goes into the smoothed one.
    static constexpr double SMOOTHING = 0.2;

    bool spin = false;
    float speed = 0;

    /// spin, at START_SPEED.
    void StartSpin();
    /// Stops and places the first six children, each at an offset drawn
    /// without repetition, keeping their x.
    void Stop(engine::Random& random);

    static float WorldHeight(const engine::SceneObject& object);
    static void SetWorldHeight(engine::SceneObject& object, float height);

protected:
    void OnUpdate() override;

private:
    double _smoothedDelta = -1;
};

} // namespace tambrell
