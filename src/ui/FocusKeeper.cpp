#include "ui/FocusKeeper.h"

#include "core/Helper.h"
#include "ui/MenuSelector.h"

namespace tambrell {

void FocusKeeper::OnUpdate() {
    if (!Helper::HasKeyNavigation()) return;
    auto all = Owner().GetComponentsInChildren<MenuSelector>(true);
    MenuSelector* shown = nullptr;
    for (auto* s : all) {
        if (s->IsSelectActive()) return;
        if (!shown && s->Owner().ActiveInHierarchy()) shown = s;
    }
    auto* first = Default && Default->Owner().ActiveInHierarchy() ? Default.Get() : shown;
    if (!first) return;
    for (auto* s : all)
        if (s != first && s->SelectObject && s->SelectObject->ActiveSelf()) s->SetSelect(false, true);
    first->SetSelect(true, true);
}

} // namespace tambrell
