#pragma once
// The desktop's simulated advertisement: a full-window panel that says
// plainly it is a simulated advertisement and no real one, with a progress
// bar of AD_SECONDS (the run's unscaled time). A rewarded video offers Skip
// while it runs (result skipped) and Close at the end (result finished); an
// interstitial offers Close at once (finished at the end, skipped before).
// The panel takes every pointer while it is up.

#include "engine/core/Object.h"
#include "engine/services/AdsService.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Button;
class Image;
class Label;
} // namespace engine

namespace tambrell {

class SimulatedAdPanel : public engine::Component {
public:
    static constexpr double AD_SECONDS = 5.0;

    /// Set in the asset.
    engine::Ref<engine::SceneObject> Panel;
    engine::Ref<engine::Image> Progress;
    engine::Ref<engine::Label> Seconds;
    engine::Ref<engine::Button> SkipButton;
    engine::Ref<engine::Button> CloseButton;

    void Open(const std::string& placement, bool closableAtOnce, std::function<void(engine::AdResult)> done);
    bool IsOpen() const { return static_cast<bool>(_done); }
    void Skip() { End(engine::AdResult::Skipped); }
    void Close() { End(_elapsed >= AD_SECONDS ? engine::AdResult::Finished : engine::AdResult::Skipped); }
    double Elapsed() const { return _elapsed; }

    /// The presenter the simulated back end draws with.
    static std::shared_ptr<engine::AdPresenter> Presenter(SimulatedAdPanel* panel);

protected:
    void OnUpdate() override;

private:
    void End(engine::AdResult result);
    void ShowProgress();

    std::function<void(engine::AdResult)> _done;
    double _elapsed = 0;
    bool _closableAtOnce = false;
};

} // namespace tambrell
