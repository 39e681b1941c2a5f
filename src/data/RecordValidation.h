#pragma once
// The invariants the game relies on in its two records. Reading a record only
// checks that its JSON types fit; these checks say whether the values make a
// playable record. Each problem is one sentence for a person to read.

#include "core/Enum.h"
#include "data/DeviceData.h"
#include "data/UserData.h"

#include <functional>
#include <string>
#include <vector>

namespace tambrell {

/// The slot of an item by its id range (Ball0..Ball9 balls, Trail1..3 trails,
/// ...). The gacha table gives the same mapping; pass a lookup into it to
/// Validate when the table is loaded.
ItemType DefaultItemSlot(ItemId item);

using ItemSlotLookup = std::function<ItemType(ItemId)>;

/// Empty when the player record is sound: CurrentStage at least 1, an equipped
/// item for every slot that exists, is of that slot and is owned, and one
/// entry for every item, stored under its own id.
std::vector<std::string> Validate(const UserData& user, const ItemSlotLookup& slotOf = DefaultItemSlot);

/// Empty when BGM and SFX are volumes within 0..1.
std::vector<std::string> Validate(const DeviceData& device);

} // namespace tambrell
