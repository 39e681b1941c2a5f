#pragma once
// The four appliers that put a chosen skin on the showroom's objects (and,
// for the field, on the table): a ball's material, the trail shown, the
// field shown, the launchers' materials.

#include "core/Enum.h"
#include "engine/core/Object.h"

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
struct FieldItem {
    tambrell::ItemId ItemId = tambrell::ItemId::Field1;
    engine::Ref<engine::SceneObject> Field;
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

class FieldInventory : public engine::Component {
public:
    std::vector<FieldItem> ListItem;

    /// Every entry's object is shown exactly when its id is `id`.
    void SetActiveField(ItemId id);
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
