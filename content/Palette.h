/*
 * Compile-time colour constants with no state or behaviour, shared by the code that builds the
 * scenes. They are inline, so each including file sees one definition, and constexpr, so the popup
 * kit can derive its own constants from them: PANEL is Cream, INK is Night, CONFIRM is Felt and
 * REJECT is Ball. Changing one of those four therefore recolours the popups too.
 */
#pragma once
// The game's colours.

#include "engine/math/Math.h"

namespace tambrell::content::palette {

inline constexpr engine::Color Night = engine::Color::Hex(0x14213D);
// Also the fill of the popups' neutral buttons, such as "Rate/Later", and the text colour of coin
// and reward amounts. It has to stay readable on Cream and behind Cream lettering.
inline constexpr engine::Color Deep = engine::Color::Hex(0x1D3557);
inline constexpr engine::Color Felt = engine::Color::Hex(0x1B6F5C);
inline constexpr engine::Color FeltEdge = engine::Color::Hex(0x0F4C3F);
inline constexpr engine::Color Ball = engine::Color::Hex(0xE63946);
inline constexpr engine::Color BallShade = engine::Color::Hex(0x9D0208);
inline constexpr engine::Color Gold = engine::Color::Hex(0xFFB703);
// Both the popup panel's background and the lettering on its buttons, so a button fill too close
// to it hides its own label.
inline constexpr engine::Color Cream = engine::Color::Hex(0xF1FAEE);
inline constexpr engine::Color Sky = engine::Color::Hex(0xA8DADC);

// The table.
inline constexpr engine::Color FeltLine = engine::Color::Hex(0xCDEFD9);
inline constexpr engine::Color Field2 = engine::Color::Hex(0x1D4E89);
inline constexpr engine::Color Field2Line = engine::Color::Hex(0xCFE6FF);
inline constexpr engine::Color Field3 = engine::Color::Hex(0x5A2A6E);
inline constexpr engine::Color Field3Line = engine::Color::Hex(0xF6D7FF);
inline constexpr engine::Color Rail = engine::Color::Hex(0x4A2C17);
inline constexpr engine::Color RailTop = engine::Color::Hex(0x8B5A2B);

// Ball tiers: each with the colour of its mark.
inline constexpr engine::Color TierMetal = engine::Color::Hex(0x6C7A89);
inline constexpr engine::Color TierBronze = engine::Color::Hex(0xC7773A);
inline constexpr engine::Color TierBronzeMark = engine::Color::Hex(0x4A230B);
inline constexpr engine::Color TierSilver = engine::Color::Hex(0xE4E9EF);
inline constexpr engine::Color TierSilverMark = engine::Color::Hex(0x3D4A5C);
inline constexpr engine::Color TierGold = engine::Color::Hex(0xF4B41A);
inline constexpr engine::Color TierGoldMark = engine::Color::Hex(0xFFF6D5);
inline constexpr engine::Color TierDiamond = engine::Color::Hex(0xA5B8FF);

// Launchers and ball effects.
inline constexpr engine::Color Spinner = engine::Color::Hex(0xB5179E);
inline constexpr engine::Color Fire = engine::Color::Hex(0xFF6B1A);
inline constexpr engine::Color Ice = engine::Color::Hex(0x4CC9F0);
inline constexpr engine::Color IceBall = engine::Color::Hex(0xBDEBFF);
inline constexpr engine::Color Spent = engine::Color::Hex(0x7D7D85);

// Power grades and the power bar's bands.
inline constexpr engine::Color GradePerfect = engine::Color::Hex(0x2BB673);
inline constexpr engine::Color GradeGood = engine::Color::Hex(0x3A86FF);
// The same value as Gold, but a separate constant: changing one leaves the other as it was.
// GradeClumsy and Ball are paired in the same way.
inline constexpr engine::Color GradeNotBad = engine::Color::Hex(0xFFB703);
inline constexpr engine::Color GradeClumsy = engine::Color::Hex(0xE63946);

} // namespace tambrell::content::palette
