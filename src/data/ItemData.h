#pragma once
// One entry of the player's item dictionary: whether the player owns the item.

#include "core/Enum.h"
#include "data/RecordSchema.h"

#include <string_view>

namespace tambrell {

struct ItemData {
    static constexpr std::string_view TypeName = "ItemData";

    /// The item this entry is about; also the key it is stored under.
    ::tambrell::ItemId ItemId = ::tambrell::ItemId::Ball0;
    bool IsPurchased = false;

    /// Empty entry, for reading the stored form.
    ItemData() = default;
    /// An entry for `type`, not owned.
    explicit ItemData(::tambrell::ItemId type) : ItemId(type) {}

    bool operator==(const ItemData&) const = default;

    static const FieldTable<ItemData>& Fields() {
        static const FieldTable<ItemData> fields = {
            MakeField("ItemId", &ItemData::ItemId),
            MakeField("IsPurchased", &ItemData::IsPurchased),
        };
        return fields;
    }
};

} // namespace tambrell
