#pragma once
// The player's bindings, kept in the device record: one key and one pad
// button for each of confirm, back, the two aim directions and the shot,
// stored by key name ("Return", "PadConfirm") so the stored form reads.
//
// Rules a binding must keep (a refused binding changes nothing):
// - a key slot takes a keyboard key, a pad slot a pad button;
// - the arrows and the d-pad move the focus in every menu: up and down are
//   never bound, left and right only to the aim (which has them by default);
// - Escape cancels the capture of a new binding and F1-F12 and Tab have
//   their own uses, so none of them is taken (Escape stays back's default);
// - one key does one thing: a key bound to one action is refused for
//   another, except that confirm and the shot may share one (confirm works
//   the menus, the shot the table; by default they share Return and the
//   pad's confirm button).
//
// Reading is lenient: a record written before bindings existed reads with
// the defaults; a name that is no key, or a binding that breaks the rules,
// reads as its default with a warning in the log (Normalize).

#include "data/RecordSchema.h"
#include "engine/input/Input.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tambrell {

struct ControlsData {
    static constexpr std::string_view TypeName = "ControlsData";

    enum class Action { Confirm, Back, AimLeft, AimRight, Shot };
    static constexpr std::array<Action, 5> ACTIONS{Action::Confirm, Action::Back, Action::AimLeft, Action::AimRight,
                                                   Action::Shot};

    std::string ConfirmKey = "Return";
    std::string ConfirmPad = "PadConfirm";
    std::string BackKey = "Escape";
    std::string BackPad = "PadBack";
    std::string AimLeftKey = "Left";
    std::string AimLeftPad = "PadLeft";
    std::string AimRightKey = "Right";
    std::string AimRightPad = "PadRight";
    std::string ShotKey = "Return";
    std::string ShotPad = "PadConfirm";

    /// Why a binding was refused.
    struct Refusal {
        enum class Kind {
            WrongDevice, ///< a pad button for a key slot, or the reverse
            Reserved,    ///< the key has another use of its own
            Taken,       ///< bound to another action (`By`)
        };
        Kind What = Kind::Reserved;
        Action By = Action::Confirm;
    };

    /// The stored name of one slot.
    std::string& Name(Action action, bool pad);
    const std::string& Name(Action action, bool pad) const;
    /// The key of one slot; Key::None when the stored name is no key.
    engine::Key Get(Action action, bool pad) const;
    static engine::Key Default(Action action, bool pad);
    /// Empty when `key` may be bound to that slot now.
    std::optional<Refusal> Check(Action action, bool pad, engine::Key key) const;
    /// Binds when Check allows it; otherwise the refusal, and nothing changes.
    std::optional<Refusal> Rebind(Action action, bool pad, engine::Key key);
    void Reset() { *this = ControlsData{}; }
    /// Every slot whose name is no key or whose binding breaks the rules goes
    /// back to its default, with a warning naming it. True when one did.
    bool Normalize();

    bool operator==(const ControlsData&) const = default;

    static const FieldTable<ControlsData>& Fields();
};

/// "Confirm", "Back", "AimLeft", "AimRight", "Shot": the stored names' stems
/// and the localization keys' last parts.
std::string_view ActionName(ControlsData::Action action);

} // namespace tambrell
