#pragma once
// The 3-D showroom of the inventory: the objects of the category shown
// (the ball with its trail, the field, the launchers of a kind) turning
// slowly under the table's own light, drawn by its own camera into a
// picture on the panel every frame while the panel is up. The showroom
// stands far off the table, so the table's camera never sees it; its
// camera is kept disabled and draws only into the picture.

#include "core/Enum.h"
#include "engine/core/Object.h"

#include <vector>

namespace engine {
class Camera;
class Image;
} // namespace engine

namespace tambrell {

class ShopWorld : public engine::Component {
public:
    struct Display {
        std::vector<ItemType> Types;
        /// Drawn: its children that are active themselves.
        engine::Ref<engine::SceneObject> Group;
    };

    // Set in the scene.
    engine::Ref<engine::Camera> Camera;
    /// Turned about its vertical axis.
    engine::Ref<engine::SceneObject> Turntable;
    std::vector<Display> Displays;
    /// Where the picture is shown.
    engine::Ref<engine::Image> Screen;
    int PictureWidth = 480;
    int PictureHeight = 360;
    float DegreesPerSecond = 30;

    void ShowCategory(ItemType type);
    ItemType Category() const { return _category; }
    /// The objects drawn for the category shown now.
    std::vector<engine::SceneObject*> Drawn() const;

protected:
    void OnLateUpdate() override;

private:
    ItemType _category = ItemType::Ball;
    float _angle = 0;
};

} // namespace tambrell
