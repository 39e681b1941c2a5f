#include "gameplay/FieldInventory.h"

namespace tambrell {

void FieldInventory::SetActiveField(ItemId id) {
    for (auto& entry : ListItem)
        if (auto* field = entry.Field.Get()) field->SetActive(entry.ItemId == id);
}

} // namespace tambrell
