#pragma once
// Keeps a focus on a panel whose controls come and go while it shows (the
// end of a stage: the offer, then Next or Retry; the bonus game's way out):
// whenever no control of the panel shows its highlight, the default control
// takes it, or the first control that is shown; highlights left on hidden
// controls are taken off, so a control shown again never brings a second
// focus with it. Keys only move a focus that is there.

#include "engine/core/Object.h"

#include <vector>

namespace tambrell {

class MenuSelector;

class FocusKeeper : public engine::Component {
public:
    /// The control that takes the focus first when it is shown.
    engine::Ref<MenuSelector> Default;

protected:
    void OnUpdate() override;
};

} // namespace tambrell
