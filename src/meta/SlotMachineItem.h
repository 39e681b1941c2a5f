#pragma once
// One face of the reel (and the face of the prize popup): an item picture
// on its tier's background.

#include "core/Enum.h"
#include "engine/core/Object.h"

namespace engine {
class Image;
}

namespace tambrell {

class SlotMachineManager;

class SlotMachineItem : public engine::Component {
public:
    // Set in the scene.
    engine::Ref<tambrell::SlotMachineManager> SlotMachineManager;
    engine::Ref<engine::Image> ItemImage;
    engine::Ref<engine::Image> ItemGradeBgImage;

    tambrell::ItemId ItemId = tambrell::ItemId::Ball0;
    tambrell::ItemTier ItemTier = tambrell::ItemTier::Metal;

    /// Stores both and shows their pictures (a missing picture leaves the
    /// image without one).
    void SetImage(tambrell::ItemId itemid, tambrell::ItemTier itemtier);
};

} // namespace tambrell
