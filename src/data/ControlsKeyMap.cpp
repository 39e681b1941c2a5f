#include "data/ControlsKeyMap.h"

#include "data/ControlsData.h"
#include "engine/core/Engine.h"

namespace tambrell {

using engine::Key;
using Action = ControlsData::Action;

namespace {

/// What an action's key (or pad button) stands for.
Key LogicalKey(Action action, bool pad) {
    switch (action) {
    case Action::Confirm: return pad ? Key::PadConfirm : Key::Return;
    case Action::Back: return pad ? Key::PadBack : Key::Escape;
    case Action::AimLeft: return AIM_LEFT_KEY;
    case Action::AimRight: return AIM_RIGHT_KEY;
    case Action::Shot: break;
    }
    return SHOT_KEY;
}

} // namespace

engine::KeyMap KeyMapFor(const ControlsData& controls) {
    engine::KeyMap map;
    for (Key k : {Key::Return, Key::Escape, Key::PadConfirm, Key::PadBack}) map.Route(k, {});
    for (bool pad : {false, true})
        for (Action action : ControlsData::ACTIONS) map.Add(controls.Get(action, pad), LogicalKey(action, pad));
    return map;
}

void ApplyControls(const ControlsData& controls) {
    if (auto* engine = engine::Engine::Current()) engine->GetInput().SetKeyMap(KeyMapFor(controls));
}

} // namespace tambrell
