#include "meta/SimulatedAdPanel.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"

#include <algorithm>
#include <cmath>

namespace tambrell {
namespace {

class PanelPresenter : public engine::AdPresenter {
public:
    explicit PanelPresenter(SimulatedAdPanel* panel) : _panel(panel) {}
    void Present(const std::string& placement, bool closableAtOnce, std::function<void(engine::AdResult)> done) override {
        if (auto* panel = _panel.Get()) panel->Open(placement, closableAtOnce, std::move(done));
        else done(engine::AdResult::Failed); // the panel went with its scene: nothing to show
    }

private:
    engine::Ref<SimulatedAdPanel> _panel;
};

} // namespace

std::shared_ptr<engine::AdPresenter> SimulatedAdPanel::Presenter(SimulatedAdPanel* panel) {
    return std::make_shared<PanelPresenter>(panel);
}

void SimulatedAdPanel::Open(const std::string& placement, bool closableAtOnce,
                            std::function<void(engine::AdResult)> done) {
    if (_done) End(engine::AdResult::Skipped); // one advertisement at a time, as on a phone
    engine::Log::Info("[ADS] simulated advertisement \"{}\" shown", placement);
    _done = std::move(done);
    _elapsed = 0;
    _closableAtOnce = closableAtOnce;
    Owner().SetAsLastSibling(); // above every popup
    if (Panel) Panel->SetActive(true);
    ShowProgress();
}

void SimulatedAdPanel::OnUpdate() {
    if (!_done) return;
    // A popup opened during the advertisement (the rate invitation, the bonus
    // game) moves to the front of the canvas; the card stays above it.
    if (auto* parent = Owner().Parent(); parent && parent->Child(parent->ChildCount() - 1) != &Owner())
        Owner().SetAsLastSibling();
    _elapsed += GetEngine().GetTime().UnscaledDeltaTime();
    ShowProgress();
}

void SimulatedAdPanel::ShowProgress() {
    bool over = _elapsed >= AD_SECONDS;
    if (Progress) Progress->FillAmount = static_cast<float>(std::clamp(_elapsed / AD_SECONDS, 0.0, 1.0));
    if (Seconds) Seconds->text = over ? std::string() : std::to_string(static_cast<int>(std::ceil(AD_SECONDS - _elapsed)));
    if (SkipButton) SkipButton->Owner().SetActive(!over && !_closableAtOnce);
    if (CloseButton) CloseButton->Owner().SetActive(over || _closableAtOnce);
}

void SimulatedAdPanel::End(engine::AdResult result) {
    if (!_done) return;
    auto done = std::move(_done);
    _done = nullptr;
    if (Panel) Panel->SetActive(false);
    engine::Log::Info("[ADS] simulated advertisement {}", engine::AdResultName(result));
    done(result);
}

} // namespace tambrell
