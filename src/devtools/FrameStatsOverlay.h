#pragma once
// F3 shows (and hides again) a small overlay in the upper left corner:
// frames a second and the median, 95th and 99th percentile of the frame
// times of about the last second (engine FrameStats: a frame's own work,
// without the wait for its turn). It lives in the persistent scene, above
// every canvas, lets the pointer through, and refreshes its text four times
// a second so as not to cost the frames it measures.

#include "engine/core/FrameStats.h"
#include "engine/core/Object.h"
#include "engine/input/Input.h"

#include <string>

namespace engine {
class Engine;
class Label;
} // namespace engine

namespace tambrell {

class FrameStatsOverlay : public engine::Component {
public:
    static constexpr engine::Key TOGGLE_KEY = engine::Key::F3;
    /// Frames summed up in the overlay.
    static constexpr std::size_t WINDOW_FRAMES = 60;
    static constexpr double REFRESH_SECONDS = 0.25;

    /// The engine's overlay, made (hidden) when there is none.
    static FrameStatsOverlay& Attach(engine::Engine& engine);

    bool Shown() const;
    /// What the overlay shows now (empty until first shown).
    std::string Text() const;
    /// As shown: "60 fps  frame ms: median 4.1  p95 6.0  p99 8.2".
    static std::string Format(const engine::FrameStats::Summary& summary);

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    void Refresh();

    engine::Ref<engine::SceneObject> _panel;
    engine::Ref<engine::Label> _label;
    double _sinceRefresh = 0;
};

} // namespace tambrell
