#pragma once
// The prize popup: shows the face that stopped on the pay line and gives
// it: a new item becomes owned, an owned one pays its tier's compensation.
// A popup of the popup stack, so Escape and the input of the screen beneath
// behave as for every popup. Its animator reveals the prize on "showItem"
// (a new item: its title and the item shown) or "showDollar" (an owned one:
// the compensation shown) and closes on "closeItem" or "closeDollar".

#include "core/Enum.h"
#include "popups/PopupBase.h"

namespace engine {
class Label;
}

namespace tambrell {

class SlotMachine;
class SlotMachineItem;
class TranslatedText;

class PopupGacha : public PopupBase {
public:
    // Set in the scene.
    engine::Ref<tambrell::SlotMachineItem> SlotMachineItem;
    engine::Ref<tambrell::SlotMachine> SlotMachine;
    engine::Ref<engine::Label> TextDollar;
    /// The prize's tier, named under a new item.
    engine::Ref<TranslatedText> TierText;

    /// Awards the prize and opens the popup.
    void Show(ItemId itemid, ItemTier itemtier);
    /// Closes and lets the machine idle again.
    void Close();

    bool IsPurchased() const { return _isPurchased; }

private:
    void SetOnlyTrigger(const char* name);

    bool _isPurchased = false;
};

} // namespace tambrell
