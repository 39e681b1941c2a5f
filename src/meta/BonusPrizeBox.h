#pragma once
// One prize box of the bonus game. A box opens once: it pays on its first
// press only, and its button stops being pressable.

#include "engine/core/Object.h"

namespace engine {
class Animator;
class Button;
class Label;
} // namespace engine

namespace tambrell {

class BonusPrizeSettings;

class BonusPrizeBox : public engine::Component {
public:
    static constexpr int BOUNTY_HUNTER_BOXES = 180;

    /// Set in the asset.
    engine::Ref<tambrell::BonusPrizeSettings> BonusPrizeSettings;
    engine::Ref<engine::Label> DollarText;
    /// Triggers "show" (opened) and "rotate" (the wiggle).
    engine::Ref<engine::Animator> Anim;
    engine::Ref<engine::Button> Button;

    int totaldollar = 0;

    void OpenBox();
    void SetDollar(int number);
    void SetMoveBox();
    /// Closes the box again for a new bonus game.
    void ResetUnlock();
    bool GetIsUnlock() const { return _isUnlock; }

private:
    bool _isUnlock = false;
};

} // namespace tambrell
