#pragma once
// The game's colours.

#include "engine/math/Math.h"

namespace tambrell::content::palette {

inline constexpr engine::Color Night = engine::Color::Hex(0x14213D);
inline constexpr engine::Color Deep = engine::Color::Hex(0x1D3557);
inline constexpr engine::Color Felt = engine::Color::Hex(0x1B6F5C);
inline constexpr engine::Color FeltEdge = engine::Color::Hex(0x0F4C3F);
inline constexpr engine::Color Ball = engine::Color::Hex(0xE63946);
inline constexpr engine::Color BallShade = engine::Color::Hex(0x9D0208);
inline constexpr engine::Color Gold = engine::Color::Hex(0xFFB703);
inline constexpr engine::Color Cream = engine::Color::Hex(0xF1FAEE);
inline constexpr engine::Color Sky = engine::Color::Hex(0xA8DADC);

} // namespace tambrell::content::palette
