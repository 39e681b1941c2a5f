/*
 * Keeps an inventory tile's look and passes its taps on to its InventoryUI. The scene objects' own
 * active flags hold the state: SetSelected and SetButtonEquip write them, and Confirm reads them
 * back to choose between previewing and equipping. References that are not set are skipped.
 */
#include "meta/ItemInventory.h"

#include "engine/ui/Image.h"
#include "meta/InventoryUI.h"

namespace tambrell {
namespace {

void Show(const engine::Ref<engine::SceneObject>& o, bool shown) {
    if (auto* object = o.Get()) object->SetActive(shown);
}
// Reads the object's own flag, so a hidden parent makes no difference; an unset reference counts
// as hidden.
bool Shown(const engine::Ref<engine::SceneObject>& o) { return o && o->ActiveSelf(); }

} // namespace

void ItemInventory::Select() {
    if (auto* ui = InventoryUI.Get()) ui->SetSelected(this);
}

void ItemInventory::Equip() {
    if (auto* ui = InventoryUI.Get()) ui->SetEquip(this);
}

// A selected tile whose equip button is not offered is merely selected again.
void ItemInventory::Confirm() {
    if (IsSelected() && IsEquipOffered())
        Equip();
    else
        Select();
}

void ItemInventory::SetImage(std::shared_ptr<engine::Texture> tierSprite, std::shared_ptr<engine::Texture> itemSprite,
                             ItemId id) {
    Itemid = id;
    if (auto* image = Tier.Get()) image->Sprite = std::move(tierSprite);
    if (auto* image = Item.Get()) image->Sprite = std::move(itemSprite);
}

void ItemInventory::SetDefault() {
    SetSelected(false);
    SetButtonEquipped(false);
    SetButtonEquip(false);
}

void ItemInventory::SetButtonEquipped(bool check) {
    Show(Equipped, check);
    IsEquiped = check;
}

void ItemInventory::SetButtonEquip(bool check) { Show(EquipButton, check); }
void ItemInventory::SetSelected(bool check) { Show(Selected, check); }
bool ItemInventory::IsSelected() const { return Shown(Selected); }
bool ItemInventory::IsEquipOffered() const { return Shown(EquipButton); }

} // namespace tambrell
