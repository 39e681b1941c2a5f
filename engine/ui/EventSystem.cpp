#include "engine/ui/EventSystem.h"

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/PointerTargets.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiLayout.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <unordered_map>

namespace engine {
namespace {

/// The first active, enabled component of kind H on `o` or its ancestors.
template <class H> Component* FindHandler(SceneObject* o) {
    for (; o; o = o->Parent()) {
        if (!o->ActiveInHierarchy()) continue;
        for (std::size_t i = 0; i < o->ComponentCount(); ++i) {
            Component* c = o->ComponentAt(i);
            if (c->Enabled() && !c->IsPendingDestroy() && dynamic_cast<H*>(c)) return c;
        }
    }
    return nullptr;
}

template <class H> H* As(Component* c) { return c ? dynamic_cast<H*>(c) : nullptr; }

/// Where an object is drawn, as a sortable key: canvases drawn on top come
/// after both scenes, in rising sort order (ties in the order the walk meets
/// them); then the scene (the persistent one first); then the path of
/// sibling indices from the root, so a parent is drawn before its children
/// and earlier siblings before later ones.
struct DrawKey {
    int OnTop = 0;
    int SortOrder = 0;
    int SceneRank = 0;
    std::vector<int> Path;
    auto operator<=>(const DrawKey&) const = default;
};

DrawKey KeyOf(const SceneObject& o, int sceneRank) {
    DrawKey key;
    key.SceneRank = sceneRank;
    const SceneObject* outermostOnTop = nullptr;
    for (const SceneObject* a = &o; a; a = a->Parent()) {
        key.Path.push_back(a->SiblingIndex());
        if (Canvas::DrawnOnTop(*a)) outermostOnTop = a;
    }
    std::reverse(key.Path.begin(), key.Path.end());
    if (outermostOnTop) {
        key.OnTop = 1;
        key.SortOrder = Canvas::DrawnOnTop(*outermostOnTop)->SortOrder;
    }
    return key;
}

/// Frames of the objects one hit test looks at, each resolved once from its
/// root down (targets share their panels and canvases).
class FrameCache {
public:
    FrameCache(float w, float h) : _w(w), _h(h), _screen(UiLayout::Screen(w, h)) {}

    const UiFrame& Of(const SceneObject& o) {
        if (auto it = _frames.find(&o); it != _frames.end()) return it->second;
        UiFrame frame = o.Parent() ? UiLayout::Resolve(o, UiLayout::ForChildren(*o.Parent(), Of(*o.Parent())), _w, _h)
                                   : UiLayout::Resolve(o, _screen, _w, _h);
        return _frames.emplace(&o, frame).first->second;
    }

private:
    float _w, _h;
    UiFrame _screen;
    std::unordered_map<const SceneObject*, UiFrame> _frames;
};

/// Whether `target` (an Image or a Label) takes the pointer at `p`.
bool TakesPointer(Component& target, Vec2 p, FrameCache& frames) {
    if (!target.Enabled() || target.IsPendingDestroy() || !target.Owner().ActiveInHierarchy()) return false;
    auto* image = dynamic_cast<Image*>(&target);
    auto* label = image ? nullptr : dynamic_cast<Label*>(&target);
    if (!(image && image->RaycastTarget) && !(label && label->RaycastTarget)) return false;
    const UiFrame& frame = frames.Of(target.Owner());
    if (!frame.Visible(p)) return false;
    return image ? UiLayout::ImageRect(*image, frame).Contains(p) : UiLayout::LabelRect(*label, frame).Contains(p);
}

} // namespace

EventSystem& EventSystem::For(Engine& engine) {
    if (auto* es = Find(engine)) return *es;
    auto& made = engine.PersistentScene().CreateObject("EventSystem").AddComponent<EventSystem>();
    made.List(); // found from now on, also before its OnCreate
    return made;
}

namespace {

// Every event system of each engine, in the order they were made: controls
// ask for theirs as they are enabled, and a search of the scenes for it each
// time cost more than the rest of a menu's activation. Main thread only.
std::unordered_map<const Engine*, std::vector<EventSystem*>>& Listed() {
    static std::unordered_map<const Engine*, std::vector<EventSystem*>> listed;
    return listed;
}

} // namespace

void EventSystem::OnCreate() { List(); }

void EventSystem::List() {
    if (_listedFor) return;
    _listedFor = &GetEngine();
    Listed()[_listedFor].push_back(this);
}

EventSystem::~EventSystem() {
    if (!_listedFor) return;
    auto& listed = Listed();
    if (auto it = listed.find(_listedFor); it != listed.end()) {
        std::erase(it->second, this);
        if (it->second.empty()) listed.erase(it);
    }
}

EventSystem* EventSystem::Find(const Engine& engine) {
    auto& listed = Listed();
    auto it = listed.find(&engine);
    if (it == listed.end()) return nullptr;
    for (auto* es : it->second)
        if (!es->IsPendingDestroy()) return es;
    return nullptr;
}

std::vector<SceneObject*> EventSystem::HitAll(Vec2 p) const {
    auto& e = GetEngine();
    const auto* targets = PointerTargets::Of(e);
    if (!targets) return {};
    float w = static_cast<float>(e.ScreenWidth()), h = static_cast<float>(e.ScreenHeight());
    FrameCache frames(w, h);
    std::vector<std::pair<DrawKey, SceneObject*>> hits;
    for (Component* target : *targets) {
        SceneObject& o = target->Owner();
        // Only what the two loaded scenes draw can be hit.
        int rank = o.GetScene() == &e.PersistentScene() ? 0 : o.GetScene() == e.ActiveScene() ? 1 : -1;
        if (rank < 0 || !TakesPointer(*target, p, frames)) continue;
        // An object with two targets (an image and a label) is one hit.
        if (std::any_of(hits.begin(), hits.end(), [&](auto& hit) { return hit.second == &o; })) continue;
        hits.emplace_back(KeyOf(o, rank), &o);
    }
    // The last drawn first.
    std::sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.first > b.first; });
    std::vector<SceneObject*> out;
    out.reserve(hits.size());
    for (auto& hit : hits) out.push_back(hit.second);
    return out;
}

SceneObject* EventSystem::HitTest(Vec2 p) const {
    auto all = HitAll(p);
    return all.empty() ? nullptr : all.front();
}

void EventSystem::SetSelected(Selectable* s) {
    Selectable* old = _selected.Get();
    if (old == s) return;
    _selected = Ref<Selectable>(s);
    if (old) old->Deselected();
    if (s) s->Selected();
}

bool EventSystem::IsPointerOverUi(int id) const {
    auto it = _pointers.find(id);
    return it != _pointers.end() && it->second.Press.Get() != nullptr;
}

void EventSystem::OnUpdate() {
    auto& input = GetEngine().GetInput();
    Vec2 mouse = input.MousePosition();
    // A still mouse is looked at again now and then, for controls that move
    // under it; headless there is no cursor to show a hover to, so only a
    // moving (injected) mouse counts.
    bool recheck = !GetEngine().IsHeadless() && ++_framesSinceHover >= HOVER_RECHECK_FRAMES;
    if (mouse != _hoverPosition || recheck) {
        _hoverPosition = mouse;
        _framesSinceHover = 0;
        UpdateHover(mouse);
    }
    for (const Touch& t : input.Touches()) {
        auto it = _pointers.find(t.Id);
        if (t.Phase == TouchPhase::Began) {
            if (it != _pointers.end()) Up(t.Id, t.Position); // a press we never saw end
            Down(t.Id, t.Position);
        } else if (t.Phase == TouchPhase::Ended || t.Phase == TouchPhase::Canceled) {
            // A press and release within one frame arrive as one ended touch.
            if (it == _pointers.end()) Down(t.Id, t.Position);
            else Move(it->second, t.Position);
            Up(t.Id, t.Position);
        } else if (it != _pointers.end()) {
            Move(it->second, t.Position);
        }
    }
    // Pointers whose touch went away unreported.
    for (auto it = _pointers.begin(); it != _pointers.end();) {
        int id = it->first;
        ++it;
        bool present = std::any_of(input.Touches().begin(), input.Touches().end(),
                                   [&](const Touch& t) { return t.Id == id; });
        if (!present) Up(id, _pointers[id].Data.Position);
    }
}

void EventSystem::Down(int id, Vec2 p) {
    Pointer state;
    state.Data.PointerId = id;
    state.Data.Position = state.Data.PressPosition = p;
    SceneObject* hit = HitTest(p);
    Component* down = FindHandler<PointerDownHandler>(hit);
    if (!down) down = FindHandler<PointerClickHandler>(hit);
    if (down) state.Press = Ref<SceneObject>(&down->Owner());
    state.Drag = Ref<Component>(FindHandler<DragHandler>(hit));
    _pointers[id] = state;

    Selectable* selectable = down ? down->Owner().GetComponent<Selectable>() : nullptr;
    if (selectable && selectable->Interactable()) SetSelected(selectable);
    if (auto* h = As<PointerDownHandler>(down)) h->OnPointerDown(state.Data);
}

void EventSystem::Move(Pointer& state, Vec2 p) {
    state.Data.Delta = p - state.Data.Position;
    state.Data.Position = p;
    auto* drag = As<DragHandler>(state.Drag.Get());
    if (!drag) return;
    if (!state.Data.Dragging) {
        Vec2 moved = p - state.Data.PressPosition;
        if (std::sqrt(moved.x * moved.x + moved.y * moved.y) < DRAG_THRESHOLD) return;
        state.Data.Dragging = true;
        drag->OnPointerBeginDrag(state.Data);
        // Dragging something else (a list under a button) cancels the press.
        SceneObject* press = state.Press.Get();
        if (press && press != &state.Drag->Owner()) {
            if (auto* up = As<PointerUpHandler>(FindHandler<PointerUpHandler>(press))) up->OnPointerUp(state.Data);
            state.Press.Reset();
            state.EligibleForClick = false;
        }
        if (!state.Drag) return; // the handler went away in its own callback
        drag = As<DragHandler>(state.Drag.Get());
    }
    if (drag && state.Data.Delta != Vec2{0, 0}) drag->OnPointerDrag(state.Data);
}

void EventSystem::Up(int id, Vec2 p) {
    auto it = _pointers.find(id);
    if (it == _pointers.end()) return;
    Pointer state = it->second;
    _pointers.erase(it);
    state.Data.Delta = p - state.Data.Position;
    state.Data.Position = p;

    SceneObject* press = state.Press.Get();
    if (press) {
        if (auto* up = As<PointerUpHandler>(FindHandler<PointerUpHandler>(press))) up->OnPointerUp(state.Data);
        Component* click = FindHandler<PointerClickHandler>(HitTest(p));
        if (state.EligibleForClick && click && &click->Owner() == state.Press.Get())
            As<PointerClickHandler>(click)->OnPointerClick(state.Data);
    }
    if (state.Data.Dragging)
        if (auto* drag = As<DragHandler>(state.Drag.Get())) drag->OnPointerEndDrag(state.Data);
}

void EventSystem::UpdateHover(Vec2 p) {
    SceneObject* now = HitTest(p);
    SceneObject* before = _hovered.Get();
    if (now == before) return;
    PointerEvent data;
    data.Position = p;
    auto chain = [](SceneObject* o) {
        std::vector<SceneObject*> v;
        for (; o; o = o->Parent()) v.push_back(o);
        return v;
    };
    auto oldChain = chain(before), newChain = chain(now);
    auto contains = [](const std::vector<SceneObject*>& v, SceneObject* o) {
        return std::find(v.begin(), v.end(), o) != v.end();
    };
    for (auto* o : oldChain)
        if (!contains(newChain, o))
            for (auto* h : o->GetComponents<Component>())
                if (auto* e = dynamic_cast<PointerEnterHandler*>(h)) e->OnPointerExit(data);
    _hovered = Ref<SceneObject>(now);
    for (auto* o : newChain)
        if (!contains(oldChain, o))
            for (auto* h : o->GetComponents<Component>())
                if (auto* e = dynamic_cast<PointerEnterHandler*>(h)) e->OnPointerEnter(data);
}

} // namespace engine
