#pragma once
// The player record: progress, dollars, counters, owned and equipped items.
// Plain public fields, changed in place by the game and stored after each change;
// the field table gives its stored form, in field order.

#include "core/Enum.h"
#include "data/ItemData.h"
#include "data/RecordSchema.h"

#include <nlohmann/ordered_map.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tambrell {

struct UserData {
    static constexpr std::string_view TypeName = "UserData";

    /// Equipped item per slot. Kept in insertion order: the stored form lists
    /// the slots in the order they were first equipped (slot order for a new player).
    using ItemUsedMap = nlohmann::ordered_map<ItemType, ItemId>;
    /// Owned flag per item, in ascending item order.
    using ItemMap = std::map<ItemId, ItemData>;

    std::string UserId;               ///< account id; empty without sign-in
    std::int32_t TutorialStatus = 0;  ///< Enum::TutorialStatus value
    std::int64_t LastPlaySeconds = 0; ///< carried for the server copy only
    bool IsAlreadyRate = false;
    std::int32_t UserTotalRevive = 0;
    std::int32_t UserTotalDoubleDollar = 0;
    std::int32_t UserTotalPerfectLaunch = 0;
    std::int32_t UserTotalBonusPrize = 0;
    std::int32_t UserTotalDollar = 0;
    std::int32_t CurrentStage = 0; ///< 1 upward once the record is a player's
    ItemUsedMap ItemUsed;
    ItemMap ItemDictionary;

    /// Empty record, for reading the stored form.
    UserData() = default;
    /// A new player: stage 1, nothing earned, every item listed and the six
    /// starting items owned and equipped.
    explicit UserData(std::string id);

    /// Only status 1 counts as done; any other value means not yet.
    bool HasDoneTutorial() const { return TutorialStatus == static_cast<std::int32_t>(Enum::TutorialStatus::Done); }
    void FinishTutorial() { TutorialStatus = static_cast<std::int32_t>(Enum::TutorialStatus::Done); }

    bool operator==(const UserData&) const = default;

    static const FieldTable<UserData>& Fields();
};

} // namespace tambrell
