#include "meta/SlotMachineItem.h"

#include "engine/ui/Image.h"
#include "meta/SlotMachineManager.h"

namespace tambrell {

void SlotMachineItem::SetImage(tambrell::ItemId itemid, tambrell::ItemTier itemtier) {
    ItemId = itemid;
    ItemTier = itemtier;
    auto* manager = SlotMachineManager.Get();
    if (auto* image = ItemImage.Get()) image->Sprite = manager ? manager->GetItemSprite(itemid) : nullptr;
    if (auto* image = ItemGradeBgImage.Get()) image->Sprite = manager ? manager->GetTierSprite(itemtier) : nullptr;
}

} // namespace tambrell
