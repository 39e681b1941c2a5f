#include "engine/ui/EventSystem.h"

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiLayout.h"

#include <algorithm>
#include <cmath>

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

/// Hits under `p` in draw order; canvases drawn on top go to `onTop` instead
/// (null while collecting those).
void Collect(const SceneObject& o, const UiFrame& parent, Vec2 p, float w, float h, std::vector<SceneObject*>& out,
             std::vector<SceneObject*>* onTop) {
    if (!o.ActiveInHierarchy()) return;
    if (onTop && Canvas::DrawnOnTop(o)) {
        onTop->push_back(const_cast<SceneObject*>(&o));
        return;
    }
    UiFrame frame = UiLayout::Resolve(o, parent, w, h);
    if (frame.Visible(p)) {
        bool hit = false;
        for (auto* img : o.GetComponents<Image>())
            hit = hit || (img->Enabled() && img->RaycastTarget && UiLayout::ImageRect(*img, frame).Contains(p));
        for (auto* label : o.GetComponents<Label>())
            hit = hit || (label->Enabled() && label->RaycastTarget && UiLayout::LabelRect(*label, frame).Contains(p));
        if (hit) out.push_back(const_cast<SceneObject*>(&o));
    }
    UiFrame children = UiLayout::ForChildren(o, frame);
    for (std::size_t i = 0; i < o.ChildCount(); ++i) Collect(*o.Child(i), children, p, w, h, out, onTop);
}

} // namespace

EventSystem& EventSystem::For(Engine& engine) {
    if (auto* es = Find(engine)) return *es;
    return engine.PersistentScene().CreateObject("EventSystem").AddComponent<EventSystem>();
}

EventSystem* EventSystem::Find(const Engine& engine) {
    for (auto* es : engine.FindComponents<EventSystem>(true))
        if (!es->IsPendingDestroy()) return es;
    return nullptr;
}

std::vector<SceneObject*> EventSystem::HitAll(Vec2 p) const {
    auto& e = GetEngine();
    float w = static_cast<float>(e.ScreenWidth()), h = static_cast<float>(e.ScreenHeight());
    UiFrame screen = UiLayout::Screen(w, h);
    std::vector<SceneObject*> out;
    // Draw order: the persistent scene first, then the active one, then the
    // canvases drawn above both.
    std::vector<SceneObject*> onTop;
    for (Scene* s : {&e.PersistentScene(), e.ActiveScene()}) {
        if (!s) continue;
        for (std::size_t i = 0; i < s->RootCount(); ++i) Collect(*s->Root(i), screen, p, w, h, out, &onTop);
    }
    Canvas::SortOnTop(onTop);
    for (auto* o : onTop) Collect(*o, screen, p, w, h, out, nullptr);
    std::reverse(out.begin(), out.end());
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
