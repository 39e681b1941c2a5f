#pragma once
// A polyline drawn as a flat band of constant width that faces the camera
// (the aim line). Drawn in the transparent pass, blended by alpha.

#include "engine/core/Object.h"
#include "engine/math/Math.h"

#include <vector>

namespace engine {

class LineRenderer : public Component {
public:
    /// World points, or points in the object's local space without UseWorldSpace.
    std::vector<Vec3> Points;
    bool UseWorldSpace = true;
    float Width = 0.1f;
    /// Along the line from its first point to its last.
    Color StartColor{1, 1, 1, 1};
    Color EndColor{1, 1, 1, 1};
    int SortingOrder = 0;

    void SetPositions(std::vector<Vec3> points) { Points = std::move(points); }
    void SetColor(Color c) { StartColor = EndColor = c; }
    Vec3 WorldPoint(std::size_t i) const;
};

} // namespace engine
