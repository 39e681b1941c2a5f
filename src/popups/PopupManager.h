#pragma once
// The popup layer. Not built yet: the popup canvas and the shared popups come
// with the popup work; until then loading completes with nothing created.

#include "engine/core/Object.h"
#include "engine/routine/Task.h"

namespace tambrell {

class AddressableManager;

class PopupManager : public engine::Component {
public:
    engine::Task<bool> LoadAssetAsync(AddressableManager& addressable);
};

} // namespace tambrell
