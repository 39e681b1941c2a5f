#include "data/RecordValidation.h"

#include <fmt/format.h>

#include <cmath>

namespace tambrell {

ItemType DefaultItemSlot(ItemId item) {
    auto id = static_cast<int>(item);
    if (id <= static_cast<int>(ItemId::Ball9)) return ItemType::Ball;
    if (id <= static_cast<int>(ItemId::Trail3)) return ItemType::Trail;
    if (id <= static_cast<int>(ItemId::Field3)) return ItemType::Field;
    if (id <= static_cast<int>(ItemId::SpinnerLauncher3)) return ItemType::Spinner;
    if (id <= static_cast<int>(ItemId::FireLauncher3)) return ItemType::Fire;
    return ItemType::Ice;
}

std::vector<std::string> Validate(const UserData& user, const ItemSlotLookup& slotOf) {
    std::vector<std::string> problems;
    if (user.CurrentStage < 1)
        problems.push_back(fmt::format("CurrentStage is {}; it must be at least 1.", user.CurrentStage));

    for (auto slot : Enum::Values<ItemType>()) {
        auto used = user.ItemUsed.find(slot);
        if (used == user.ItemUsed.end()) {
            problems.push_back(fmt::format("ItemUsed has no item for the slot {}.", Enum::Name(slot)));
            continue;
        }
        ItemId item = used->second;
        if (Enum::Name(item).empty()) {
            problems.push_back(fmt::format("ItemUsed holds {} for the slot {}, which is no item.",
                                           static_cast<int>(item), Enum::Name(slot)));
            continue;
        }
        if (slotOf(item) != slot)
            problems.push_back(fmt::format("ItemUsed holds {} for the slot {}, but {} belongs to the slot {}.",
                                           Enum::Name(item), Enum::Name(slot), Enum::Name(item),
                                           Enum::Name(slotOf(item))));
        auto owned = user.ItemDictionary.find(item);
        if (owned != user.ItemDictionary.end() && !owned->second.IsPurchased)
            problems.push_back(fmt::format("The equipped item {} (slot {}) is not owned.", Enum::Name(item),
                                           Enum::Name(slot)));
    }
    for (auto& [slot, item] : user.ItemUsed)
        if (Enum::Name(slot).empty())
            problems.push_back(fmt::format("ItemUsed has an entry for {}, which is no slot.", static_cast<int>(slot)));

    for (auto item : Enum::Values<ItemId>()) {
        auto entry = user.ItemDictionary.find(item);
        if (entry == user.ItemDictionary.end())
            problems.push_back(fmt::format("ItemDictionary has no entry for the item {}.", Enum::Name(item)));
        else if (entry->second.ItemId != item)
            problems.push_back(fmt::format("ItemDictionary's entry {} is about the item {}.", Enum::Name(item),
                                           EnumText(entry->second.ItemId)));
    }
    for (auto& [item, data] : user.ItemDictionary)
        if (Enum::Name(item).empty())
            problems.push_back(
                fmt::format("ItemDictionary has an entry for {}, which is no item.", static_cast<int>(item)));
    return problems;
}

std::vector<std::string> Validate(const DeviceData& device) {
    std::vector<std::string> problems;
    auto checkVolume = [&](std::string_view name, float value) {
        // Written so that NaN fails too.
        if (!(value >= 0.0f && value <= 1.0f))
            problems.push_back(fmt::format("{} is {}; a volume must be between 0 and 1.", name, value));
    };
    checkVolume("BGM", device.BGM);
    checkVolume("SFX", device.SFX);
    return problems;
}

} // namespace tambrell
