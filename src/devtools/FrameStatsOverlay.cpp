/*
 * Builds a hidden text panel on a canvas of its own and fills it from the engine's frame
 * statistics while it is shown. Attach creates the component, OnCreate builds the panel, and
 * OnUpdate toggles it and decides when Refresh rewrites the text. A hidden overlay summarizes
 * nothing, so its text keeps the figures of the last time it was up.
 */
#include "devtools/FrameStatsOverlay.h"

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiBuilder.h"

#include <fmt/format.h>

namespace tambrell {
namespace {

/// Above the popups' canvases.
constexpr int OVERLAY_SORT_ORDER = 1000;

} // namespace

FrameStatsOverlay& FrameStatsOverlay::Attach(engine::Engine& engine) {
    // Once per run, at start: the search is no per-frame cost.
    if (auto* existing = engine.FindComponent<FrameStatsOverlay>(true)) return *existing;
    auto& object = engine.PersistentScene().CreateObject("FrameStatsOverlay");
    object.AddComponent<engine::Canvas>().SortOrder = OVERLAY_SORT_ORDER;
    return object.AddComponent<FrameStatsOverlay>();
}

void FrameStatsOverlay::OnCreate() {
    auto panel = engine::ui::Build(Owner())
                     .Panel("Panel")
                     .Fixed({0, 1}, {620, 64}, {16, -16})
                     .Pivot({0, 1})
                     .Color({0, 0, 0, 0.6f})
                     .Rounded(0.2f)
                     .Raycast(false);
    auto text = panel.Text("Text", "").Inset(8).LineHeight(0.016f).Color({1, 1, 1, 1}).Raycast(false);
    text.GetLabel()->alignment = engine::TextStyle::Alignment::Left;
    _label = engine::Ref<engine::Label>(text.GetLabel());
    _panel = engine::Ref<engine::SceneObject>(&panel.Object());
    // Hidden only after both references are taken; Shown and Text read through them from then on.
    panel.Object().SetActive(false);
}

bool FrameStatsOverlay::Shown() const { return _panel && _panel->ActiveSelf(); }

std::string FrameStatsOverlay::Text() const { return _label ? _label->text : std::string(); }

std::string FrameStatsOverlay::Format(const engine::FrameStats::Summary& s) {
    return fmt::format("{:.0f} fps  frame ms: median {:.1f}  p95 {:.1f}  p99 {:.1f}", s.Fps, s.MedianMs, s.P95Ms,
                       s.P99Ms);
}

void FrameStatsOverlay::Refresh() {
    if (_label) _label->text = Format(GetEngine().GetFrameStats().Summarize(WINDOW_FRAMES));
    // Restarts the wait here, so a refresh made on opening also gets a full REFRESH_SECONDS before
    // the next one.
    _sinceRefresh = 0;
}

void FrameStatsOverlay::OnUpdate() {
    auto& engine = GetEngine();
    if (engine.GetInput().GetKeyDown(TOGGLE_KEY) && _panel) {
        bool show = !_panel->ActiveSelf();
        _panel->SetActive(show);
        // Refreshes at once, or the panel would open empty or with old figures for a quarter of a
        // second.
        if (show) Refresh();
        return;
    }
    if (!Shown()) return;
    // Counts unscaled time, so the refresh rate does not follow the game's time scale.
    _sinceRefresh += engine.GetTime().UnscaledDeltaTime();
    if (_sinceRefresh >= REFRESH_SECONDS) Refresh();
}

} // namespace tambrell
