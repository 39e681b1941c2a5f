#pragma once
// The inventory panel: the owned items of one category at a time (ball,
// trail, field, and the launcher category with its spinner, fire and ice
// sub-categories), in the order of the gacha item table. Tapping a tile
// previews it on the showroom; Equip writes the category's equipped item,
// saves at once and dresses the table in it. Changing the category, or
// leaving, puts the equipped looks back on the showroom: a preview that was
// not equipped leaves nothing behind.

#include "core/BasePooler.h"
#include "core/Enum.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"

#include <functional>
#include <vector>

namespace engine {
class Button;
}

namespace tambrell {

class AnimatedButton;
class AnimatedButtonCheck;
class FieldInventory;
class ItemInventory;
class LauncherInventory;
class MainBallInventory;
class MenuSelector;
class ShopWorld;
class SlotMachineManager;
class StageSettings;
class TrailInventory;

class ItemBasePooler : public BasePooler<ItemInventory> {};

struct CategoryItem {
    ItemType type = ItemType::Ball;
    engine::Ref<AnimatedButton> button;
};
struct CategoryInventory {
    std::vector<CategoryItem> item;
};

class InventoryUI : public engine::Component {
public:
    /// Tiles per row of the list (for the arrow keys).
    static constexpr int COLUMNS = 3;

    // Set in the scene.
    engine::Ref<tambrell::AnimatedButtonCheck> AnimatedButtonCheck;
    engine::Ref<tambrell::ItemBasePooler> ItemBasePooler;
    engine::Ref<tambrell::SlotMachineManager> SlotMachineManager;
    tambrell::CategoryInventory CategoryInventory;
    /// The launcher category button, parent of the three sub-categories.
    engine::Ref<AnimatedButton> DefaultLauncher;
    engine::Ref<engine::SceneObject> ContentTransform;
    engine::Ref<tambrell::TrailInventory> TrailInventory;
    engine::Ref<tambrell::MainBallInventory> MainBallInventory;
    engine::Ref<tambrell::FieldInventory> FieldInventory;
    engine::Ref<tambrell::LauncherInventory> LauncherInventory;
    /// The table's rules: re-skinned after an equip. May be empty (no table).
    engine::Ref<tambrell::StageSettings> StageSettings;
    engine::Ref<engine::Button> BackButton;
    engine::Ref<AnimatedButton> BallButton;
    std::vector<engine::Ref<engine::SceneObject>> SubCategoryLauncher;
    /// The showroom: shows the objects of the category on screen.
    engine::Ref<tambrell::ShopWorld> ShopWorld;
    /// Keyboard and pad: the category row (ball, trail, field, launcher),
    /// the sub-category row, and the back button, linked to the tiles as
    /// the list changes.
    std::vector<engine::Ref<MenuSelector>> CategorySelectors;
    std::vector<engine::Ref<MenuSelector>> SubCategorySelectors;
    engine::Ref<MenuSelector> BackSelector;
    /// A tile's size and the gap around it in the list (reference units).
    engine::Vec2 TileSize{300, 330};
    float TileGap = 24;

    // State.
    ItemType DefaultTypeList = ItemType::Ball;
    engine::Ref<AnimatedButton> LastAnimatedButton;
    std::vector<engine::Ref<ItemInventory>> ListItem;
    engine::Ref<ItemInventory> LastEquipInventory;
    engine::Ref<ItemInventory> LastSelectedInventory;

    void Init();
    void SetTypeList(int type);
    void SetList();
    void SetSelected(ItemInventory* invent);
    void SetEquip(ItemInventory* invent);
    bool SetActiveEquip(ItemType type, ItemId id, ItemInventory* item);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    /// The equipped look of every category on the showroom.
    void ShowEquipped();
    void Preview(ItemType type, ItemId id);
    void LinkSelectors();
    /// Rows of COLUMNS tiles from the top left of the list's content.
    void PlaceTiles();
    bool IsLauncherType(ItemType type) const;
};

} // namespace tambrell
