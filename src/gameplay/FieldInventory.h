#pragma once
// The field cloths of the table: one object per field skin, of which the one
// equipped is shown. The table wears it, and the showroom shows the same
// cloths, so it lives with the table.

#include "core/Enum.h"
#include "engine/core/Object.h"

#include <vector>

namespace tambrell {

struct FieldItem {
    tambrell::ItemId ItemId = tambrell::ItemId::Field1;
    engine::Ref<engine::SceneObject> Field;
};

class FieldInventory : public engine::Component {
public:
    std::vector<FieldItem> ListItem;

    /// Every entry's object is shown exactly when its id is `id`.
    void SetActiveField(ItemId id);
};

} // namespace tambrell
