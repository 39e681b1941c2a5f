#pragma once
// One tile of the inventory: an owned item's picture on its tier's
// background, a highlight while it is previewed, an equip button and the
// equipped marker. Pooled: SetDefault resets everything a use leaves behind.

#include "core/Enum.h"
#include "engine/core/Object.h"

#include <memory>

namespace engine {
class Image;
class Texture;
} // namespace engine

namespace tambrell {

class AnimatedButton;
class InventoryUI;
class MenuSelector;

class ItemInventory : public engine::Component {
public:
    // Set in the asset.
    engine::Ref<tambrell::AnimatedButton> AnimatedButton;
    engine::Ref<engine::SceneObject> Selected;
    engine::Ref<engine::Image> Tier;
    engine::Ref<engine::Image> Item;
    engine::Ref<engine::SceneObject> EquipButton;
    engine::Ref<engine::SceneObject> Equipped;
    /// Keyboard and pad: confirm previews the tile, and equips it once it
    /// is previewed.
    engine::Ref<tambrell::MenuSelector> Selector;

    engine::Ref<tambrell::InventoryUI> InventoryUI;
    ItemId Itemid = ItemId::Ball0;
    bool IsEquiped = false;

    /// The tile tapped: preview.
    void Select();
    /// The equip button.
    void Equip();
    /// The confirm key on a selected tile.
    void Confirm();

    void SetImage(std::shared_ptr<engine::Texture> tierSprite, std::shared_ptr<engine::Texture> itemSprite, ItemId id);
    void SetDefault();
    void SetButtonEquipped(bool check);
    void SetButtonEquip(bool check);
    void SetSelected(bool check);
    bool IsSelected() const;
    bool IsEquipOffered() const;
};

} // namespace tambrell
