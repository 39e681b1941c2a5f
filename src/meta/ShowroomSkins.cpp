/*
 * Puts a chosen item's skin on the showroom objects by looking its id up in lists. Ball and
 * launcher materials come from the first match and stay as they are without one; trails are
 * switched on or off entry by entry.
 */
#include "meta/ShowroomSkins.h"

#include "engine/render/MeshRenderer.h"

namespace tambrell {

void MainBallInventory::SetMainBallSkin(ItemId id) {
    for (const auto& entry : ListItem) {
        if (entry.ItemId != id) continue;
        if (auto* ball = MainBall.Get()) ball->SharedMaterial = entry.Material;
        return;
    }
}

// An id with no entry hides all the listed trails.
void TrailInventory::SetActiveTrail(ItemId id) {
    for (auto& entry : ListItem)
        if (auto* trail = entry.Trail.Get()) trail->SetActive(entry.ItemId == id);
}

void LauncherInventory::Apply(std::vector<engine::Ref<engine::MeshRenderer>>& renderers, std::size_t count,
                              ItemId id) {
    for (const auto& entry : ListMaterial) {
        if (entry.ItemId != id) continue;
        // Stops at the shorter of count and the list, so renderers beyond count keep their
        // material.
        for (std::size_t i = 0; i < count && i < renderers.size(); ++i)
            if (auto* r = renderers[i].Get()) r->SharedMaterial = entry.Material;
        return;
    }
}

void LauncherInventory::SetSpinnerMaterial(ItemId id) { Apply(SpinnerLauncher, 1, id); }
void LauncherInventory::SetFireMaterial(ItemId id) { Apply(FireLauncher, 2, id); }
void LauncherInventory::SetIceMaterial(ItemId id) { Apply(IceLauncher, 2, id); }

} // namespace tambrell
