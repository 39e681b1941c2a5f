#pragma once
// The meta-game's panels, built into a root object the game scene gives
// (a full-size node under its canvas), and the item pictures they show.
//
//   auto& gacha = content::BuildGachaPanel(gachaRoot, {.OnBack = ..., .RefreshNumber = ...});
//   auto& inventory = content::BuildInventoryPanel(inventoryRoot, {.OnBack = ..., .Stage = ..., .Pictures = &gacha});
//
// Both panels start hidden (their root is deactivated) and work once shown.

#include "meta/GachaRecords.h"

#include <functional>

namespace engine {
class Engine;
class SceneObject;
} // namespace engine

namespace tambrell {
class InventoryUI;
class SlotMachineManager;
class StageSettings;
} // namespace tambrell

namespace tambrell::content {

struct GachaPanelHooks {
    /// The back button (and Escape while idle).
    std::function<void()> OnBack;
    /// Refreshes the screen's dollar counters after a spin is paid and a
    /// prize given.
    std::function<void()> RefreshNumber;
};

/// The gacha panel: the machine with its reel, the spin, odds and back
/// buttons, the odds list and the prize popup. Returns its controller (call
/// init() on it once the player record and the tables are loaded).
SlotMachineManager& BuildGachaPanel(engine::SceneObject& root, const GachaPanelHooks& hooks);

struct InventoryPanelHooks {
    std::function<void()> OnBack;
    /// The table dressed after an equip; may be null.
    StageSettings* Stage = nullptr;
    /// The picture catalogue (the gacha panel's controller); may be null.
    SlotMachineManager* Pictures = nullptr;
};

/// The inventory panel, its tile pool and the 3-D showroom (a root object
/// of the root's scene, far off the table). Returns its controller (call
/// Init() on it after sign-in).
InventoryUI& BuildInventoryPanel(engine::SceneObject& root, const InventoryPanelHooks& hooks);

/// Side of an item picture, pixels.
inline constexpr int ITEM_PICTURE_SIZE = 144;

/// Every item's picture and every tier's background, drawn from the table's
/// own materials and models by render-to-texture. Empty without a window
/// (headless runs draw nothing).
GachaList DrawItemPictures(engine::Engine& engine, int size = ITEM_PICTURE_SIZE);

} // namespace tambrell::content
