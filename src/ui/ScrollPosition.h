#pragma once
// A scroll view's position as a fraction of how far its content can move:
// 0 at the left (or bottom) end, 1 at the right (or top) end. Content no
// larger than the view reads as 0 and does not move.

namespace engine {
class ScrollView;
}

namespace tambrell {

struct ScrollPosition {
    ScrollPosition() = delete;

    static float Horizontal(const engine::ScrollView& view);
    static float Vertical(const engine::ScrollView& view);
    static void SetHorizontal(engine::ScrollView& view, float position);
    static void SetVertical(engine::ScrollView& view, float position);
};

} // namespace tambrell
