/*
 * Shows the purchased items of one type as a grid of pooled tiles and manages previewing and
 * equipping them. SetList is the centre: it restores the equipped looks, returns the old tiles,
 * builds new ones for DefaultTypeList, then updates the category buttons, the layout and the
 * selector links. SetSelected changes only the showroom, while SetEquip also writes ItemUsed and
 * saves it. LastSelectedInventory and LastEquipInventory remember which tile carries each mark, so
 * they must be cleared before the tiles go back to the pool.
 */
#include "meta/InventoryUI.h"

#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/DataStatic.h"
#include "data/PlayerPrefManager.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/StageSettings.h"
#include "meta/ItemInventory.h"
#include "meta/ShopWorld.h"
#include "meta/ShowroomSkins.h"
#include "meta/SlotMachineManager.h"
#include "popups/PopupBase.h"
#include "ui/AnimatedButton.h"
#include "ui/AnimatedButtonCheck.h"
#include "ui/MenuSelector.h"

namespace tambrell {
namespace {

UserData* Player() { return DataSelf::GetInstance() ? DataSelf::GetInstance()->User() : nullptr; }

} // namespace

// Both the sub-category row's visibility and the selector links depend on this answer, so the two
// stay in agreement.
bool InventoryUI::IsLauncherType(ItemType type) const {
    return type == ItemType::Spinner || type == ItemType::Fire || type == ItemType::Ice;
}

void InventoryUI::Init() {
    SetList();
    if (auto* stage = StageSettings.Get()) stage->SetSkinStage();
}

// The number is cast directly, so it must be the value of an ItemType.
void InventoryUI::SetTypeList(int type) {
    DefaultTypeList = static_cast<ItemType>(type);
    SetList();
}

// Touches only the showroom and never the player record, which is what lets ShowEquipped undo a
// preview.
void InventoryUI::Preview(ItemType type, ItemId id) {
    switch (type) {
    case ItemType::Ball:
        if (auto* s = MainBallInventory.Get()) s->SetMainBallSkin(id);
        break;
    case ItemType::Trail:
        if (auto* s = TrailInventory.Get()) s->SetActiveTrail(id);
        break;
    case ItemType::Field:
        if (auto* s = FieldInventory.Get()) s->SetActiveField(id);
        break;
    case ItemType::Spinner:
        if (auto* s = LauncherInventory.Get()) s->SetSpinnerMaterial(id);
        break;
    case ItemType::Fire:
        if (auto* s = LauncherInventory.Get()) s->SetFireMaterial(id);
        break;
    case ItemType::Ice:
        if (auto* s = LauncherInventory.Get()) s->SetIceMaterial(id);
        break;
    }
}

// A type with no entry in ItemUsed is skipped and keeps the look it has.
void InventoryUI::ShowEquipped() {
    auto* user = Player();
    if (!user) return;
    for (auto type : {ItemType::Field, ItemType::Spinner, ItemType::Fire, ItemType::Ice, ItemType::Ball,
                      ItemType::Trail}) {
        auto it = user->ItemUsed.find(type);
        if (it != user->ItemUsed.end()) Preview(type, it->second);
    }
}

void InventoryUI::SetList() {
    ShowEquipped();
    // The tiles are about to be recycled, and a kept reference would later unmark a tile that
    // shows another item. SetActiveEquip sets it again if the equipped item is in the new list.
    LastEquipInventory = nullptr;
    if (auto* previewed = LastSelectedInventory.Get()) previewed->SetSelected(false);
    LastSelectedInventory = nullptr;

    auto* pool = ItemBasePooler.Get();
    // Old tiles go back before new ones are requested, so the pool can hand the same objects out
    // again. Each is deselected first so as not to return with the focus.
    for (auto& ref : ListItem)
        if (auto* tile = ref.Get()) {
            if (auto* selector = tile->Selector.Get()) selector->SetSelect(false, false);
            if (pool) pool->ReturnObject(tile);
        }
    ListItem.clear();

    auto* user = Player();
    auto* tables = DataStatic::Existing();
    auto* manager = SlotMachineManager.Get();
    if (user && tables && tables->StaticGachaTable() && pool) {
        for (const auto& row : tables->StaticGachaTable()->dataArray) {
            // Only rows of the open type that the player has purchased get a tile. An entry in
            // ItemDictionary alone is not enough.
            if (row.ITEMTYPE != DefaultTypeList) continue;
            auto owned = user->ItemDictionary.find(row.ITEMID);
            if (owned == user->ItemDictionary.end() || !owned->second.IsPurchased) continue;
            ItemInventory* tile = pool->GetObject();
            if (auto* button = tile->AnimatedButton.Get()) button->AnimatedButtonCheck = AnimatedButtonCheck;
            tile->SetImage(manager ? manager->GetTierSprite(row.ITEMTIER) : nullptr,
                           manager ? manager->GetItemSprite(row.ITEMID) : nullptr, row.ITEMID);
            if (auto* content = ContentTransform.Get()) {
                tile->Owner().SetParent(content, false);
                // A reused tile may still sit at its old place among the children, so it is moved
                // to the end to follow the table's order.
                tile->Owner().SetAsLastSibling();
            }
            tile->InventoryUI = this;
            tile->SetDefault();
            // The call does two jobs: it tells whether this is the equipped item and, if so,
            // records the tile in LastEquipInventory.
            tile->SetButtonEquipped(SetActiveEquip(row.ITEMTYPE, row.ITEMID, tile));
            tile->Owner().SetActive(true);
            ListItem.emplace_back(tile);
        }
    }

    // The previous button is reset before the new one is set, so reopening the same category
    // leaves it marked as open. The launcher parent is reset too, since the previous category may
    // have been one of its children.
    if (auto* last = LastAnimatedButton.Get()) {
        if (auto* launcher = DefaultLauncher.Get()) launcher->SetButtonUnactive(true);
        last->SetButtonUnactive(true);
    }
    for (auto& category : CategoryInventory.item) {
        if (category.type != DefaultTypeList) continue;
        bool launcher = IsLauncherType(category.type);
        for (auto& sub : SubCategoryLauncher)
            if (auto* o = sub.Get()) o->SetActive(launcher);
        // A sub-category marks two buttons as open: its own and the launcher parent.
        if (launcher)
            if (auto* l = DefaultLauncher.Get()) l->SetButtonUnactive(false);
        LastAnimatedButton = category.button;
        if (auto* b = category.button.Get()) b->SetButtonUnactive(false);
        break;
    }
    if (auto* world = ShopWorld.Get()) world->ShowCategory(DefaultTypeList);
    // Layout and links both read ListItem, so they run once it is complete.
    PlaceTiles();
    LinkSelectors();
}

void InventoryUI::PlaceTiles() {
    int i = 0;
    for (auto& ref : ListItem) {
        auto* tile = ref.Get();
        // A lost tile takes no cell, because the index advances only for live ones.
        if (!tile) continue;
        auto* rect = tile->Owner().GetComponent<engine::RectTransform>();
        if (!rect) rect = &tile->Owner().AddComponent<engine::RectTransform>();
        int col = i % COLUMNS, row = i / COLUMNS;
        // Anchor and pivot sit at the top left, so x grows to the right and y is negative going
        // down. With the default sizes, index 4 is column 1, row 1: x = 24 + 324 = 348 and y =
        // -(24 + 354) = -378.
        rect->AnchorMin = rect->AnchorMax = {0, 1};
        rect->Pivot = {0, 1};
        rect->SizeDelta = TileSize;
        rect->AnchoredPosition = {TileGap + static_cast<float>(col) * (TileSize.x + TileGap),
                                  -(TileGap + static_cast<float>(row) * (TileSize.y + TileGap))};
        ++i;
    }
    if (auto* content = ContentTransform.Get())
        if (auto* rect = content->GetComponent<engine::RectTransform>()) {
            // Rounds up so that a part-filled row counts. Seven tiles make 3 rows and, by default,
            // a height of 24 + 3 * 354 = 1086; an empty list keeps just one gap.
            int rows = (i + COLUMNS - 1) / COLUMNS;
            rect->SizeDelta.y = TileGap + static_cast<float>(rows) * (TileSize.y + TileGap);
        }
}

bool InventoryUI::SetActiveEquip(ItemType type, ItemId id, ItemInventory* item) {
    auto* user = Player();
    if (!user) return false;
    auto it = user->ItemUsed.find(type);
    if (it == user->ItemUsed.end() || it->second != id) return false;
    LastEquipInventory = item;
    return true;
}

void InventoryUI::SetSelected(ItemInventory* invent) {
    if (!invent) return;
    // The old tile is cleared before the new one is marked, so tapping the same tile twice leaves
    // it selected. An equipped tile's equip button is left alone here, and below it is not offered
    // one.
    if (auto* previous = LastSelectedInventory.Get()) {
        previous->SetSelected(false);
        if (!previous->IsEquiped) previous->SetButtonEquip(false);
    }
    LastSelectedInventory = nullptr;
    // The list holds items of one type only, so DefaultTypeList is also the type of this tile.
    Preview(DefaultTypeList, invent->Itemid);
    LastSelectedInventory = invent;
    invent->SetSelected(true);
    if (!invent->IsEquiped) invent->SetButtonEquip(true);
}

void InventoryUI::SetEquip(ItemInventory* invent) {
    if (!invent) return;
    // Unmarking comes first, so equipping the tile that is already equipped still ends with it
    // marked.
    if (auto* previous = LastEquipInventory.Get()) previous->SetButtonEquipped(false);
    LastEquipInventory = invent;
    invent->SetButtonEquip(false);
    invent->SetButtonEquipped(true);
    if (auto* user = Player()) {
        // The choice must be in the record before the save below. Without a manager it lives in
        // memory only.
        user->ItemUsed[DefaultTypeList] = invent->Itemid;
        if (auto* manager = Manager::GetInstance(); manager && manager->PlayerPref)
            manager->PlayerPref->SaveTable<UserData>(true);
    }
    Preview(DefaultTypeList, invent->Itemid);
    if (auto* stage = StageSettings.Get()) stage->SetSkinStage();
}

void InventoryUI::LinkSelectors() {
    using D = Enum::SelectDirection;
    // Tiles without a selector are left out, so these positions match the visible grid only when
    // each tile has one.
    std::vector<MenuSelector*> tiles;
    for (auto& ref : ListItem)
        if (auto* tile = ref.Get())
            if (auto* s = tile->Selector.Get()) tiles.push_back(s);
    const bool subShown = IsLauncherType(DefaultTypeList);
    std::vector<MenuSelector*> above;
    for (auto& ref : subShown ? SubCategorySelectors : CategorySelectors)
        if (auto* s = ref.Get()) above.push_back(s);
    MenuSelector* back = BackSelector.Get();
    // With no tiles, moving down from the rows above goes straight to the back button.
    MenuSelector* firstBelow = !tiles.empty() ? tiles.front() : back;
    // The row above the list leads down into it; the sub-category row sits
    // between the categories and the list.
    for (auto& ref : CategorySelectors)
        if (auto* s = ref.Get()) s->SetLink(D::Down, subShown && !SubCategorySelectors.empty() && SubCategorySelectors.front()
                                                          ? SubCategorySelectors.front().Get()
                                                          : firstBelow);
    for (auto& ref : SubCategorySelectors)
        if (auto* s = ref.Get()) {
            s->SetLink(D::Down, firstBelow);
            // Index 3 is the launcher in the category row. With fewer than four categories there
            // is no way up.
            s->SetLink(D::Up, CategorySelectors.size() > 3 && CategorySelectors[3] ? CategorySelectors[3].Get()
                                                                                     : nullptr);
        }
    const int n = static_cast<int>(tiles.size());
    for (int i = 0; i < n; ++i) {
        int col = i % COLUMNS;
        // All four directions are set, empty ones included, because a pooled tile may carry links
        // from its former place. With five tiles, index 1 leads down to 4, index 2 has no right
        // neighbour and leads down to the back button, and index 3 leads up to 0.
        tiles[i]->SetLink(D::Left, col > 0 ? tiles[i - 1] : nullptr);
        tiles[i]->SetLink(D::Right, col + 1 < COLUMNS && i + 1 < n ? tiles[i + 1] : nullptr);
        tiles[i]->SetLink(D::Up, i >= COLUMNS ? tiles[i - COLUMNS] : (above.empty() ? nullptr : above.front()));
        tiles[i]->SetLink(D::Down, i + COLUMNS < n ? tiles[i + COLUMNS] : back);
    }
    // Up from the back button returns to the last tile, or to the row above when the list is
    // empty.
    if (back) back->SetLink(D::Up, !tiles.empty() ? tiles.back() : (above.empty() ? nullptr : above.front()));
}

void InventoryUI::OnEnable() {
    // The showroom is switched on before SetList, which applies looks and picks the category shown
    // there.
    if (auto* world = ShopWorld.Get()) world->Owner().SetActive(true);
    DefaultTypeList = ItemType::Ball;
    if (Player()) SetList();
    if (auto* ball = BallButton.Get()) ball->SetButtonUnactive(false);
}

void InventoryUI::OnDisable() {
    // Leaving: a preview that was not equipped goes from the showroom too.
    if (auto* previewed = LastSelectedInventory.Get()) previewed->SetSelected(false);
    LastSelectedInventory = nullptr;
    // Runs while the showroom is still active, just before it is switched off.
    ShowEquipped();
    if (auto* world = ShopWorld.Get()) world->Owner().SetActive(false);
}

void InventoryUI::OnUpdate() {
    if (!GetEngine().GetInput().GetKeyDown(engine::Key::Escape)) return;
    // Escape is ignored while a popup is open or AlredyTriggerClose holds, so one key press does
    // not both close a popup and leave the panel.
    if (!PopupBase::PopupStack().empty() || PopupBase::AlredyTriggerClose()) return;
    auto* back = BackButton.Get();
    // Going through the button's own click gives the key the same effect as a tap, and only while
    // the button is visible.
    if (back && back->Owner().ActiveInHierarchy()) back->OnClick.Invoke();
}

} // namespace tambrell
