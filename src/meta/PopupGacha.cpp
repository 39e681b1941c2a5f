#include "meta/PopupGacha.h"

#include "core/AudioManager.h"
#include "data/DataSelf.h"
#include "engine/anim/Animator.h"
#include "engine/ui/Label.h"
#include "meta/GachaPrize.h"
#include "meta/SlotMachine.h"
#include "meta/SlotMachineItem.h"
#include "meta/SlotMachineManager.h"

#include <string>

namespace tambrell {

void PopupGacha::Show(ItemId itemid, ItemTier itemtier) {
    if (auto* face = SlotMachineItem.Get()) face->SetImage(itemid, itemtier);
    auto* user = DataSelf::GetInstance() ? DataSelf::GetInstance()->User() : nullptr;
    GachaPrize::Outcome out;
    if (user) out = GachaPrize::Award(*user, {itemid, itemtier});
    _isPurchased = out.WasOwned;
    if (auto* text = TextDollar.Get()) text->text = std::to_string(GachaPrize::Compensation(itemtier));
    if (auto* group = NewItemGroup.Get()) group->SetActive(!_isPurchased);
    if (auto* group = OwnedItemGroup.Get()) group->SetActive(_isPurchased);
    if (auto* audio = AudioManager::Existing())
        audio->PlayOneShot(_isPurchased ? Enum::Sound::GetOwnedItem : Enum::Sound::GetNewItem);
    if (auto* anim = Owner().GetComponent<engine::Animator>()) anim->SetTrigger(_isPurchased ? "showDollar" : "showItem");
    ActivatePopup();
}

void PopupGacha::Close() {
    if (auto* anim = Owner().GetComponent<engine::Animator>()) anim->SetTrigger(_isPurchased ? "closeDollar" : "closeItem");
    DeactivatePopup();
    auto* machine = SlotMachine.Get();
    if (machine) machine->SetStartAgain();
    if (auto* manager = machine ? machine->SlotMachineManager.Get() : nullptr)
        if (manager->RefreshNumber) manager->RefreshNumber();
}

} // namespace tambrell
