#pragma once
// Turns pointer input into UI events and keeps the current selection.
//
// Hit tests run top-down: of the raycast targets (Images with RaycastTarget,
// Labels that ask for it) under a point, the last drawn wins, and nothing
// beneath it hears the pointer; so a full-screen popup shade blocks the
// screen under it. What lies outside a scroll view's rectangle cannot be hit
// through it. A test looks only at the enabled Images and Labels
// (PointerTargets), never at the rest of the scenes.
//
// One per engine, made on first use on an object of the persistent scene;
// it reads the frame's input in its update.

#include "engine/core/Object.h"
#include "engine/ui/PointerEvents.h"

#include <map>
#include <vector>

namespace engine {

class Selectable;

class EventSystem : public Component {
public:
    /// Pixels a pointer moves from its press before a drag begins.
    static constexpr float DRAG_THRESHOLD = 10;

    /// The engine's event system, made when there is none yet.
    static EventSystem& For(Engine& engine);
    static EventSystem* Find(const Engine& engine);

    /// Raycast targets under `p` (screen pixels), the topmost first.
    std::vector<SceneObject*> HitAll(Vec2 p) const;
    /// The topmost raycast target under `p`, or nullptr.
    SceneObject* HitTest(Vec2 p) const;

    /// The selected control (for keyboard and pad navigation), or nullptr.
    Selectable* Selected() const { return _selected.Get(); }
    /// Deselects the old control and selects `s` (nullptr: none).
    void SetSelected(Selectable* s);
    /// The object under the mouse, as of this frame.
    SceneObject* Hovered() const { return _hovered.Get(); }
    /// Whether pointer `id` is down on a UI object (gameplay ignores such presses).
    bool IsPointerOverUi(int id = 0) const;

    ~EventSystem() override;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    struct Pointer {
        PointerEvent Data;
        Ref<SceneObject> Press;
        Ref<Component> Drag;
        bool EligibleForClick = true;
    };

    void Down(int id, Vec2 p);
    void Move(Pointer& state, Vec2 p);
    void Up(int id, Vec2 p);
    void UpdateHover(Vec2 p);
    /// Enters it in its engine's list (once).
    void List();

    /// A still mouse in a window is hit-tested again only this often
    /// (frames), for controls that move or appear under it; a full hit test
    /// of a busy screen every frame cost a third of a fast-forwarded frame.
    static constexpr int HOVER_RECHECK_FRAMES = 10;

    std::map<int, Pointer> _pointers;
    Ref<Selectable> _selected;
    Ref<SceneObject> _hovered;
    Vec2 _hoverPosition{-1, -1};
    int _framesSinceHover = HOVER_RECHECK_FRAMES;
    /// The engine it is listed for (see Find).
    const Engine* _listedFor = nullptr;
};

} // namespace engine
