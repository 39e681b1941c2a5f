#pragma once
// The player's bindings as the engine's key map. Code reads logical keys:
// Return and the pad's confirm for confirm, Escape and the pad's back for
// back (NavigationKeys), and three keys of the game's own for the table's
// aim and shot (AIM_LEFT, AIM_RIGHT, SHOT below), so the aim and the shot
// can leave the arrows and confirm without the menus losing them.
//
// A key bound to nothing stands for itself, except the four that mean
// confirm and back: they stand for them only while bound, so a key bound
// away really stops doing its old job. The d-pad stands for the arrows
// (the menus move with it whatever the aim is bound to).

#include "engine/input/Input.h"

namespace tambrell {

struct ControlsData;

/// The table's aim and shot: keys no device sends, produced only by the key
/// map (by default from the left and right arrows and the d-pad, and from
/// confirm).
inline constexpr engine::Key AIM_LEFT_KEY = engine::Key::Action2;
inline constexpr engine::Key AIM_RIGHT_KEY = engine::Key::Action3;
inline constexpr engine::Key SHOT_KEY = engine::Key::Action1;

engine::KeyMap KeyMapFor(const ControlsData& controls);
/// Sets the key map of the running engine's input.
void ApplyControls(const ControlsData& controls);

} // namespace tambrell
