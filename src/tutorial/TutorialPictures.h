#pragma once
// The tutorial cards' pictures, drawn by the game from its own table: for
// each card a top-down view of a part of the table (its floor, rails, balls
// and launchers as the current stage set them, plus the card's own props:
// the aim line, a ball in a launcher's throw) rendered to a texture and
// shown as the card's picture. Only a windowed run has a renderer; headless,
// the cards keep their plain backgrounds.

#include "engine/core/Object.h"
#include "engine/math/Math.h"

#include <vector>

namespace engine {
class Camera;
class Image;
} // namespace engine

namespace tambrell {

class TutorialPictures : public engine::Component {
public:
    struct Shot {
        /// The card's picture.
        engine::Ref<engine::Image> Target;
        /// The point of the table in the middle of the picture, and half the
        /// picture's height in world units.
        engine::Vec3 Centre{0, 0, 0};
        float HalfHeight = 10;
        /// Drawn with everything below them, shown or hidden.
        std::vector<engine::Ref<engine::SceneObject>> Objects;
        /// When given, the picture centres on the first of these that stands
        /// on the table (a stage parks the launchers it does not use), and
        /// the card's props move along with it.
        std::vector<engine::Ref<engine::SceneObject>> Follow;
        engine::Ref<engine::SceneObject> Props;
    };

    /// The table's floor, in world x and z: where a followed object counts
    /// as standing on the table.
    engine::Vec2 TableMin{-16.5f, -16};
    engine::Vec2 TableMax{16.5f, 34};

    /// Looks straight down; its object stays inactive, so it never draws
    /// into the window.
    engine::Ref<engine::Camera> Camera;
    std::vector<Shot> Shots;
    /// Pixels of each picture.
    int Width = 640;
    int Height = 448;

    /// Draws every picture again (the table changes with the stage); false,
    /// and nothing drawn, without a renderer.
    bool Render();
    /// Pictures drawn by the last Render.
    int Rendered() const { return _rendered; }

private:
    int _rendered = 0;
};

} // namespace tambrell
