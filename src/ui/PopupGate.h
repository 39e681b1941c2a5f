#pragma once
// What the popup layer tells keyboard and remote navigation: how many popups
// are open and whether one is opening or closing. Navigation asks here so it
// does not depend on the popup layer itself.
//
// Until the popup layer registers its answer (SetPopupStateSource at boot),
// no popup is ever open and nothing is in transition.

#include <functional>

namespace tambrell {

struct PopupState {
    /// Entries of the popup stack.
    int OpenCount = 0;
    /// A popup is opening or closing (the popup service's close flag).
    bool Transitioning = false;
};

struct PopupGate {
    PopupGate() = delete;

    static PopupState Current();
    /// Replaces where the answer comes from; an empty function restores the
    /// "no popup" answer.
    static void SetPopupStateSource(std::function<PopupState()> source);
};

/// A popup is open, opening or closing: controls of the screen beneath take
/// no keys.
bool PopupBlocksInput();

} // namespace tambrell
