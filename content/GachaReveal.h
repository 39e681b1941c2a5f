#pragma once
// The prize popup's reveal: its backdrop, the burst around the prize (a ring
// that swells and fades, sparkles that pop round the face) and its animator.
//
// The animator is the popup's own (PopupBase drives "Event"), with states
// for each of the prize's triggers:
//   "showItem"    ShowItem (the panel's opening), then RevealItem: the item
//                 springs out of nothing past its size and settles, the glow
//                 swells, the ring bursts, the sparkles pop one after the
//                 other, the "new item" title stamps down and the tier is
//                 named under the item; then ItemIdle
//                 (the glow breathes, the sparkles twinkle) until closed
//   "showDollar"  ShowDollar, then RevealDollar: the item drops in and
//                 wobbles (already owned) and the compensation springs up
//                 under it; then DollarIdle (the amount pulses)
//   "closeItem", "closeDollar"  CloseItem, CloseDollar: the panel closes,
//                 the item (or the amount) swelling as it goes
// Opening or closing without a trigger plays the plain Open and Close. The
// opening reports its end through Sync when the panel is open, as every
// popup's does, so Escape and the input beneath behave as for any popup;
// the rest of the reveal plays on while the popup already takes its keys.

// Paths it animates under the popup's root: Overlay, Content, and under
// Content: Face, Glow, Ring, Sparkles/Sparkle<i>, NewItem, NewItem/Text,
// NewItem/Tier, OwnedItem, OwnedItem/Text, OwnedItem/Dollar.

#include "engine/math/Math.h"
#include "engine/ui/UiBuilder.h"

namespace tambrell {
class PopupBase;
}

namespace tambrell::content {

/// The overlay and the panel of the prize popup (the meta-game's popup
/// look), set as the popup's Overlay and Content; returns the panel.
engine::ui::UiBuilder BuildPrizeBackdrop(engine::SceneObject& root, PopupBase& popup, engine::Vec2 panelSize);

/// The ring and the sparkles about `centre` (anchors on the panel), drawn
/// behind and in front of what the panel holds, and the animator. Call once
/// the panel holds everything named above.
void AddPrizeReveal(engine::SceneObject& root, PopupBase& popup, engine::Vec2 centre, float faceSide);

} // namespace tambrell::content
