#pragma once
// Brings a panel's first selection each time the panel is shown: once the
// current screen exists, on a television, it selects Default and deselects
// the Others.

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

#include <vector>

namespace tambrell {

class MenuSelector;

class DefaultSelector : public engine::Component {
public:
    /// Seconds between looks for the current screen.
    static constexpr double SCREEN_POLL_SECONDS = 0.1;

    engine::Ref<MenuSelector> Default;
    std::vector<engine::Ref<MenuSelector>> Others;

    /// For the next time the panel is enabled.
    void SetDefault(MenuSelector* defaultSelector, const std::vector<MenuSelector*>& others);

protected:
    void OnEnable() override;

private:
    engine::Routine Apply();
};

} // namespace tambrell
