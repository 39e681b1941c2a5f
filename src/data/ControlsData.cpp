#include "data/ControlsData.h"

#include "engine/core/Log.h"

namespace tambrell {

using engine::Key;
using Action = ControlsData::Action;

std::string_view ActionName(Action action) {
    switch (action) {
    case Action::Confirm: return "Confirm";
    case Action::Back: return "Back";
    case Action::AimLeft: return "AimLeft";
    case Action::AimRight: return "AimRight";
    case Action::Shot: break;
    }
    return "Shot";
}

std::string& ControlsData::Name(Action action, bool pad) {
    return const_cast<std::string&>(static_cast<const ControlsData*>(this)->Name(action, pad));
}

const std::string& ControlsData::Name(Action action, bool pad) const {
    switch (action) {
    case Action::Confirm: return pad ? ConfirmPad : ConfirmKey;
    case Action::Back: return pad ? BackPad : BackKey;
    case Action::AimLeft: return pad ? AimLeftPad : AimLeftKey;
    case Action::AimRight: return pad ? AimRightPad : AimRightKey;
    case Action::Shot: break;
    }
    return pad ? ShotPad : ShotKey;
}

Key ControlsData::Get(Action action, bool pad) const { return engine::KeyFromName(Name(action, pad)); }

Key ControlsData::Default(Action action, bool pad) { return ControlsData{}.Get(action, pad); }

namespace {

bool IsAim(Action a) { return a == Action::AimLeft || a == Action::AimRight; }

/// Confirm and the shot act in different places (the menus, the table).
bool MayShare(Action a, Action b) {
    return (a == Action::Confirm && b == Action::Shot) || (a == Action::Shot && b == Action::Confirm);
}

bool Reserved(Action action, Key key) {
    if (key == Key::Up || key == Key::Down || key == Key::PadUp || key == Key::PadDown) return true;
    if (key == Key::Left || key == Key::Right || key == Key::PadLeft || key == Key::PadRight) return !IsAim(action);
    if (key == Key::Tab || (key >= Key::F1 && key <= Key::F12)) return true;
    // Back keeps Escape as its default (and gets it back on a reset); a
    // capture never offers it, Escape cancels the capture.
    if (key == Key::Escape) return action != Action::Back;
    return false;
}

} // namespace

std::optional<ControlsData::Refusal> ControlsData::Check(Action action, bool pad, Key key) const {
    if (key == Key::None || key >= Key::Count || engine::IsActionKey(key) || engine::IsPadKey(key) != pad)
        return Refusal{Refusal::Kind::WrongDevice, action};
    if (Reserved(action, key)) return Refusal{Refusal::Kind::Reserved, action};
    for (Action other : ACTIONS)
        if (other != action && !MayShare(action, other) && Get(other, pad) == key)
            return Refusal{Refusal::Kind::Taken, other};
    return std::nullopt;
}

std::optional<ControlsData::Refusal> ControlsData::Rebind(Action action, bool pad, Key key) {
    if (auto refused = Check(action, pad, key)) return refused;
    Name(action, pad) = std::string(engine::KeyName(key));
    return std::nullopt;
}

bool ControlsData::Normalize() {
    bool changed = false;
    // Unknown names and slot rules first, then sharing: a slot checked
    // against the others sees them already mended.
    for (bool pad : {false, true})
        for (Action action : ACTIONS) {
            auto& name = Name(action, pad);
            Key key = Get(action, pad);
            Key fallback = Default(action, pad);
            const char* why = nullptr;
            if (key == Key::None) why = "names no key";
            else if (engine::IsActionKey(key) || engine::IsPadKey(key) != pad)
                why = pad ? "is not a pad button" : "is not a keyboard key";
            else if (Reserved(action, key)) why = "is kept for another use";
            if (!why) continue;
            engine::Log::Warning("controls: the stored {} {} \"{}\" {}; it reads as {}", ActionName(action),
                                 pad ? "pad button" : "key", name, why, engine::KeyName(fallback));
            name = std::string(engine::KeyName(fallback));
            changed = true;
        }
    for (bool pad : {false, true}) {
        bool shared = false;
        for (Action a : ACTIONS)
            for (Action b : ACTIONS)
                if (a < b && !MayShare(a, b) && Get(a, pad) == Get(b, pad)) shared = true;
        if (!shared) continue;
        // Which of two is meant cannot be told: the whole device's bindings
        // go back to their defaults, which never clash.
        engine::Log::Warning("controls: two actions share one stored {}; the {} read as the defaults",
                             pad ? "pad button" : "key", pad ? "pad buttons" : "keys");
        for (Action a : ACTIONS) Name(a, pad) = std::string(engine::KeyName(Default(a, pad)));
        changed = true;
    }
    return changed;
}

const FieldTable<ControlsData>& ControlsData::Fields() {
    static const FieldTable<ControlsData> fields = {
        MakeField("ConfirmKey", &ControlsData::ConfirmKey),   MakeField("ConfirmPad", &ControlsData::ConfirmPad),
        MakeField("BackKey", &ControlsData::BackKey),         MakeField("BackPad", &ControlsData::BackPad),
        MakeField("AimLeftKey", &ControlsData::AimLeftKey),   MakeField("AimLeftPad", &ControlsData::AimLeftPad),
        MakeField("AimRightKey", &ControlsData::AimRightKey), MakeField("AimRightPad", &ControlsData::AimRightPad),
        MakeField("ShotKey", &ControlsData::ShotKey),         MakeField("ShotPad", &ControlsData::ShotPad),
    };
    return fields;
}

} // namespace tambrell
