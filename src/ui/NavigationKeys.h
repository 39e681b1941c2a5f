#pragma once
// The keys that drive navigation: four arrows (the pad's d-pad and stick
// arrive as arrows), the confirm button (the pad's first button; Return does
// the same on a keyboard) and back (Escape, or the pad's back button).
// These are logical keys: the player's bindings decide which keys and pad
// buttons stand for them (ControlsKeyMap).

#include "core/Enum.h"
#include "data/ControlsKeyMap.h"
#include "engine/input/Input.h"

#include <array>
#include <optional>
#include <utility>

namespace tambrell {

struct NavigationKeys {
    NavigationKeys() = delete;

    /// The table's aim and shot (ControlsKeyMap).
    static constexpr engine::Key AIM_LEFT = AIM_LEFT_KEY;
    static constexpr engine::Key AIM_RIGHT = AIM_RIGHT_KEY;
    static constexpr engine::Key SHOT = SHOT_KEY;

    /// In the order that decides when several go down in one frame.
    static constexpr std::array<std::pair<engine::Key, Enum::SelectDirection>, 4> ARROWS{{
        {engine::Key::Left, Enum::SelectDirection::Left},
        {engine::Key::Right, Enum::SelectDirection::Right},
        {engine::Key::Up, Enum::SelectDirection::Up},
        {engine::Key::Down, Enum::SelectDirection::Down},
    }};

    /// The first arrow (in ARROWS order) that went down this frame.
    static std::optional<Enum::SelectDirection> DirectionDown(const engine::Input& input) {
        for (auto [key, direction] : ARROWS)
            if (input.GetKeyDown(key)) return direction;
        return std::nullopt;
    }
    /// The first arrow (in ARROWS order) held this frame.
    static std::optional<Enum::SelectDirection> DirectionHeld(const engine::Input& input) {
        for (auto [key, direction] : ARROWS)
            if (input.GetKey(key)) return direction;
        return std::nullopt;
    }
    static bool ConfirmDown(const engine::Input& input) {
        return input.GetKeyDown(engine::Key::PadConfirm) || input.GetKeyDown(engine::Key::Return);
    }
    /// The aim held this frame, left first.
    static std::optional<Enum::SelectDirection> AimHeld(const engine::Input& input) {
        if (input.GetKey(AIM_LEFT)) return Enum::SelectDirection::Left;
        if (input.GetKey(AIM_RIGHT)) return Enum::SelectDirection::Right;
        return std::nullopt;
    }
    static bool ShotDown(const engine::Input& input) { return input.GetKeyDown(SHOT); }
    /// Escape, or the pad's back button.
    static bool BackDown(const engine::Input& input) {
        return input.GetKeyDown(engine::Key::Escape) || input.GetKeyDown(engine::Key::PadBack);
    }
};

} // namespace tambrell
