#include "ui/DefaultSelector.h"

#include "core/Helper.h"
#include "core/ScreenBase.h"
#include "ui/MenuSelector.h"

namespace tambrell {

void DefaultSelector::SetDefault(MenuSelector* defaultSelector, const std::vector<MenuSelector*>& others) {
    Default = defaultSelector;
    Others.assign(others.begin(), others.end());
}

void DefaultSelector::OnEnable() { StartRoutine(Apply()); }

engine::Routine DefaultSelector::Apply() {
    while (!ScreenBase::GetInstance()) co_await engine::WaitSeconds{SCREEN_POLL_SECONDS};
    if (!Helper::HasKeyNavigation()) co_return;
    if (auto* first = Default.Get()) first->SetSelect(true, true);
    for (auto& ref : Others)
        if (auto* other = ref.Get()) other->SetSelect(false, true);
}

} // namespace tambrell
