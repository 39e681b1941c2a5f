/*
 * Gives out a slot machine prize and presents it. Show awards first, because the outcome, kept in
 * _isPurchased, picks the sound and the reveal. Close reads the same flag to pick the matching
 * closing trigger, then lets the machine start again, so it belongs after the Show it ends.
 */
#include "meta/PopupGacha.h"

#include "core/AudioManager.h"
#include "data/DataSelf.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/ui/Label.h"
#include "meta/GachaPrize.h"
#include "meta/SlotMachine.h"
#include "meta/SlotMachineItem.h"
#include "meta/SlotMachineManager.h"
#include "ui/TranslatedText.h"

#include <string>

namespace tambrell {

// A trigger no state took (a close of a popup already shut) would otherwise
// wait and pick the wrong reveal next time.
void PopupGacha::SetOnlyTrigger(const char* name) {
    auto* anim = Owner().GetComponent<engine::Animator>();
    if (!anim) return;
    for (const char* t : {"showItem", "showDollar", "closeItem", "closeDollar"}) anim->ResetTrigger(t);
    anim->SetTrigger(name);
}

void PopupGacha::Show(ItemId itemid, ItemTier itemtier) {
    if (auto* face = SlotMachineItem.Get()) face->SetImage(itemid, itemtier);
    auto* user = DataSelf::GetInstance() ? DataSelf::GetInstance()->User() : nullptr;
    GachaPrize::Outcome out;
    // Without a player record nothing is awarded; the popup still opens, with a default outcome.
    if (user) out = GachaPrize::Award(*user, {itemid, itemtier});
    _isPurchased = out.WasOwned;
    if (_isPurchased)
        engine::Log::Info("gacha: prize {} ({}), already owned: {} dollars back", Enum::Name(itemid), Enum::Name(itemtier),
                          GachaPrize::Compensation(itemtier));
    else
        engine::Log::Info("gacha: prize {} ({}), new", Enum::Name(itemid), Enum::Name(itemtier));
    // Set for a new item as well; the trigger chosen below decides which reveal plays.
    if (auto* text = TextDollar.Get()) text->text = std::to_string(GachaPrize::Compensation(itemtier));
    if (auto* tier = TierText.Get()) tier->SetKey("Tier/" + std::string(Enum::Name(itemtier)));
    if (auto* audio = AudioManager::Existing())
        audio->PlayOneShot(_isPurchased ? Enum::Sound::GetOwnedItem : Enum::Sound::GetNewItem);
    SetOnlyTrigger(_isPurchased ? "showDollar" : "showItem");
    ActivatePopup();
}

void PopupGacha::Close() {
    SetOnlyTrigger(_isPurchased ? "closeDollar" : "closeItem");
    DeactivatePopup();
    // The manager is reached through the machine, so without a machine there is neither a restart
    // nor a refresh of the number.
    auto* machine = SlotMachine.Get();
    if (machine) machine->SetStartAgain();
    if (auto* manager = machine ? machine->SlotMachineManager.Get() : nullptr)
        if (manager->RefreshNumber) manager->RefreshNumber();
}

} // namespace tambrell
