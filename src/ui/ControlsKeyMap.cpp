#include "ui/ControlsKeyMap.h"

#include "data/ControlsData.h"
#include "engine/core/Engine.h"
#include "ui/NavigationKeys.h"

namespace tambrell {

using engine::Key;
using Action = ControlsData::Action;

namespace {

/// What an action's key (or pad button) stands for.
Key LogicalKey(Action action, bool pad) {
    switch (action) {
    case Action::Confirm: return pad ? Key::PadConfirm : Key::Return;
    case Action::Back: return pad ? Key::PadBack : Key::Escape;
    case Action::AimLeft: return NavigationKeys::AIM_LEFT;
    case Action::AimRight: return NavigationKeys::AIM_RIGHT;
    case Action::Shot: break;
    }
    return NavigationKeys::SHOT;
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
