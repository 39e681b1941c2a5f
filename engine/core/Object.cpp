#include "engine/core/Object.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/routine/Scheduler.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include <algorithm>

namespace engine {

// --- Transform -------------------------------------------------------------------

Transform* Transform::Parent() const {
    auto* p = _owner.Parent();
    return p ? &p->GetTransform() : nullptr;
}

Mat4 Transform::LocalMatrix() const {
    Mat4 m = glm::translate(Mat4(1.0f), LocalPosition);
    m *= glm::mat4_cast(LocalRotation);
    m = glm::scale(m, LocalScale);
    return m;
}

Mat4 Transform::WorldMatrix() const {
    auto* p = Parent();
    return p ? p->WorldMatrix() * LocalMatrix() : LocalMatrix();
}

Vec3 Transform::Position() const {
    auto* p = Parent();
    return p ? Vec3(p->WorldMatrix() * Vec4(LocalPosition, 1)) : LocalPosition;
}

void Transform::SetPosition(Vec3 world) {
    auto* p = Parent();
    LocalPosition = p ? Vec3(glm::inverse(p->WorldMatrix()) * Vec4(world, 1)) : world;
}

Quat Transform::Rotation() const {
    auto* p = Parent();
    return p ? p->Rotation() * LocalRotation : LocalRotation;
}

void Transform::SetRotation(Quat world) {
    auto* p = Parent();
    LocalRotation = p ? glm::inverse(p->Rotation()) * world : world;
}

Vec3 Transform::LossyScale() const {
    auto* p = Parent();
    return p ? p->LossyScale() * LocalScale : LocalScale;
}

// --- SceneObject -------------------------------------------------------------------

SceneObject::SceneObject(Engine& engine, Scene* scene, std::string name)
    : _engine(&engine), _scene(scene), _name(std::move(name)), _id(engine.NextObjectId()) {}

SceneObject::~SceneObject() {
    // Children first, then own components in reverse order of addition.
    _children.clear();
    while (!_components.empty()) _components.pop_back();
}

SceneObject& SceneObject::CreateChild(std::string name) {
    auto child = std::unique_ptr<SceneObject>(new SceneObject(*_engine, _scene, std::move(name)));
    child->_parent = this;
    child->_activeInHierarchy = _activeInHierarchy && child->_activeSelf;
    auto& ref = *child;
    _children.push_back(std::move(child));
    return ref;
}

std::vector<std::unique_ptr<SceneObject>>& SceneObject::OwnerList() {
    return _parent ? _parent->_children : _scene->_roots;
}

int SceneObject::SiblingIndex() const {
    auto& list = const_cast<SceneObject*>(this)->OwnerList();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

void SceneObject::SetSiblingIndex(int index) {
    auto& list = OwnerList();
    int from = SiblingIndex();
    if (from < 0) return;
    int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (from == to) return;
    auto self = std::move(list[from]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(self));
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
    if (parent == _parent) return;
    for (auto* p = parent; p; p = p->_parent) {
        if (p == this) {
            Log::Error("'{}' cannot become a child of its own descendant '{}'", Path(), parent->Path());
            return;
        }
    }
    Mat4 world = _transform.WorldMatrix();

    auto& from = OwnerList();
    auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
    if (it == from.end()) return;
    auto self = std::move(*it);
    from.erase(it);

    _parent = parent;
    Scene* target = parent ? parent->_scene : _scene;
    if (parent) parent->_children.push_back(std::move(self));
    else _scene->_roots.push_back(std::move(self));
    if (target != _scene) SetSceneRecursive(target);

    if (keepWorld) {
        Mat4 parentWorld = parent ? parent->_transform.WorldMatrix() : Mat4(1.0f);
        Mat4 local = glm::inverse(parentWorld) * world;
        Vec3 skew;
        Vec4 persp;
        glm::decompose(local, _transform.LocalScale, _transform.LocalRotation, _transform.LocalPosition, skew, persp);
    }
    bool parentActive = parent ? parent->_activeInHierarchy : true;
    PropagateActive(parentActive);
}

void SceneObject::SetSceneRecursive(Scene* scene) {
    _scene = scene;
    for (auto& c : _children) c->SetSceneRecursive(scene);
}

void SceneObject::KeepAcrossScenes() {
    Scene& persistent = _engine->PersistentScene();
    if (_scene == &persistent) return;
    if (_parent) {
        // Only whole trees move between scenes; the root of this one goes.
        SceneObject* root = this;
        while (root->_parent) root = root->_parent;
        root->KeepAcrossScenes();
        return;
    }
    auto& from = _scene->_roots;
    auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
    if (it == from.end()) return;
    auto self = std::move(*it);
    from.erase(it);
    persistent._roots.push_back(std::move(self));
    SetSceneRecursive(&persistent);
}

void SceneObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    PropagateActive(_parent ? _parent->_activeInHierarchy : true);
}

void SceneObject::PropagateActive(bool parentActive) {
    bool now = parentActive && _activeSelf;
    if (now == _activeInHierarchy) {
        // Children may still differ after a reparent.
        for (auto& c : _children) c->PropagateActive(now);
        return;
    }
    _activeInHierarchy = now;
    if (!now) {
        // Parent first is fine for disabling: children see their own flag next.
        for (auto& c : _components) {
            if (c->_created && c->_enableNotified) _engine->NotifyEnabled(*c, false);
            c->StopAllRoutines();
        }
    } else {
        for (auto& c : _components) {
            if (c->_created && c->_enabled && !c->_enableNotified && !c->_destroyed) _engine->NotifyEnabled(*c, true);
            // Enabled while this object was off (its own enable hook turned
            // it off during an earlier turn-on): the frame calls it again.
            else if (c->_enableNotified) _engine->RefreshCallable(*c);
        }
    }
    // The list may change in a hook; index loop over the current size.
    for (std::size_t i = 0; i < _children.size(); ++i) _children[i]->PropagateActive(now);
}

SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        auto name = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (auto& c : cur->_children)
            if (c->_name == name) { next = c.get(); break; }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<SceneObject*>(cur);
}

std::string SceneObject::Path() const {
    return _parent ? _parent->Path() + "/" + _name : _name;
}

void SceneObject::AttachComponent(std::unique_ptr<Component> c) {
    c->_owner = this;
    Component& ref = *c;
    _components.push_back(std::move(c));
    _engine->OnComponentAdded(ref);
}

// --- Component -------------------------------------------------------------------

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    if (!_created || _destroyed) return;
    if (enabled && _owner->ActiveInHierarchy() && !_enableNotified) GetEngine().NotifyEnabled(*this, true);
    else if (!enabled && _enableNotified) GetEngine().NotifyEnabled(*this, false);
    else GetEngine().RefreshCallable(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!_owner->ActiveInHierarchy() || _destroyed) {
        Log::Warning("routine not started: '{}' is inactive", _owner->Path());
        return {};
    }
    return RoutineHandle{GetEngine().Routines().Start(*this, std::move(routine))};
}

void Component::StopRoutine(RoutineHandle handle) {
    if (handle) GetEngine().Routines().Stop(handle.Id);
}

void Component::StopAllRoutines() {
    if (!_routines.empty()) GetEngine().Routines().StopAllOf(*this);
}

std::size_t Component::RunningRoutineCount() const { return _routines.size(); }

} // namespace engine
