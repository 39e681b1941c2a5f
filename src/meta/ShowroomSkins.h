#pragma once
// The appliers that put a chosen skin on the showroom's objects: a ball's
// material, the trail shown, the launchers' materials, and the field shown
// (the table's own, gameplay/FieldInventory.h, used by the showroom too).

#include "core/Enum.h"
#include "engine/core/Object.h"
#include "gameplay/FieldInventory.h"

#include <memory>
#include <vector>

namespace engine {
class Material;
class MeshRenderer;
} // namespace engine

namespace tambrell {

struct MainBallItem {
    tambrell::ItemId ItemId = tambrell::ItemId::Ball0;
    std::shared_ptr<engine::Material> Material;
};
struct TrailItem {
    tambrell::ItemId ItemId = tambrell::ItemId::Trail1;
    engine::Ref<engine::SceneObject> Trail;
};
struct LauncherItem {
    tambrell::ItemId ItemId = tambrell::ItemId::SpinnerLauncher1;
    std::shared_ptr<engine::Material> Material;
};

class MainBallInventory : public engine::Component {
public:
    engine::Ref<engine::MeshRenderer> MainBall;
    std::vector<MainBallItem> ListItem;

    /// The first entry with that id gives its material; no match, no change.
    void SetMainBallSkin(ItemId id);
};

class TrailInventory : public engine::Component {
public:
    std::vector<TrailItem> ListItem;

    /// Every entry's object is shown exactly when its id is `id`.
    void SetActiveTrail(ItemId id);
};

class LauncherInventory : public engine::Component {
public:
    std::vector<engine::Ref<engine::MeshRenderer>> FireLauncher, SpinnerLauncher, IceLauncher;
    std::vector<LauncherItem> ListMaterial;

    /// The first matching entry's material to SpinnerLauncher[0].
    void SetSpinnerMaterial(ItemId id);
    /// The first matching entry's material to FireLauncher[0] and [1].
    void SetFireMaterial(ItemId id);
    /// The first matching entry's material to IceLauncher[0] and [1].
    void SetIceMaterial(ItemId id);

private:
    void Apply(std::vector<engine::Ref<engine::MeshRenderer>>& renderers, std::size_t count, ItemId id);
};

} // namespace tambrell
