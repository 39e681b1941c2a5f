#pragma once
// Scene objects, their transforms and their components.
//
// Ownership: a scene owns its root objects; an object owns its components and
// its children. Everything else holds Ref<T>.
//
// Component lifecycle, in the order the hooks run:
//   OnCreate   once, when the component is added (when added while a scene or
//              prefab is being built: once the build is complete, so the fields
//              the builder sets are in place)
//   OnEnable   after OnCreate if the object is active in the hierarchy and the
//              component enabled; again on every later enable
//   OnStart    once, before the first fixed step or update in which the
//              component is active and enabled
//   OnFixedStep / OnUpdate / OnLateUpdate   every fixed step / frame, while
//              active and enabled, in creation order. A class that does not
//              override one of these is called for it once, and never again:
//              the base hook only marks itself as missing (so an override
//              must not call the base version of these three).
//   OnDisable  when the component or its object stops being active
//   OnDestroy  once, at the end of the frame in which destruction was asked
//   OnQuit     when the application is about to quit (before teardown)
// Deactivating an object stops the frame routines of all components below it.

#include "engine/core/Lifetime.h"
#include "engine/math/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;
class Engine;
class Scene;
class SceneObject;
struct RoutineState;
class Routine;

/// Identifies a running frame routine; stale handles are harmless.
struct RoutineHandle {
    std::uint64_t Id = 0;
    explicit operator bool() const { return Id != 0; }
};

/// Position, rotation and scale relative to the parent.
class Transform {
public:
    explicit Transform(SceneObject& owner) : _owner(owner) {}

    Vec3 LocalPosition = {0, 0, 0};
    Quat LocalRotation = {1, 0, 0, 0};
    Vec3 LocalScale = {1, 1, 1};

    SceneObject& Owner() const { return _owner; }
    Transform* Parent() const;

    Mat4 LocalMatrix() const;
    Mat4 WorldMatrix() const;
    Vec3 Position() const;
    void SetPosition(Vec3 world);
    Quat Rotation() const;
    void SetRotation(Quat world);
    Vec3 LossyScale() const;

private:
    SceneObject& _owner;
};

class SceneObject : public Lifetime {
public:
    ~SceneObject() override;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    Transform& GetTransform() { return _transform; }
    const Transform& GetTransform() const { return _transform; }

    // --- activity ------------------------------------------------------------
    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);

    // --- hierarchy -------------------------------------------------------------
    SceneObject* Parent() const { return _parent; }
    std::size_t ChildCount() const { return _children.size(); }
    SceneObject* Child(std::size_t index) const { return _children.at(index).get(); }
    /// Moves this object under `parent` (nullptr: to the root of its scene).
    /// With keepWorld the world position, rotation and scale are kept.
    void SetParent(SceneObject* parent, bool keepWorld = true);
    int SiblingIndex() const;
    /// Moves among its siblings; the index is clamped to the valid range.
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    /// Finds a descendant by a "/"-separated path of names ("Panel/Button").
    SceneObject* Find(std::string_view path) const;
    /// Full path from the root, for logs and tests ("Canvas/Panel/Button").
    std::string Path() const;

    SceneObject& CreateChild(std::string name);

    // --- components ------------------------------------------------------------
    template <class T, class... A> T& AddComponent(A&&... args);
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    /// Depth-first, this object first.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    std::size_t ComponentCount() const { return _components.size(); }
    Component* ComponentAt(std::size_t i) const { return _components.at(i).get(); }

    Scene* GetScene() const { return _scene; }
    Engine& GetEngine() const { return *_engine; }
    /// Keeps this object (moved to the root of the persistent scene) across
    /// scene loads.
    void KeepAcrossScenes();
    bool IsPendingDestroy() const { return _pendingDestroy; }
    std::uint64_t Id() const { return _id; }

private:
    friend class Engine;
    friend class Scene;
    friend class Component;
    SceneObject(Engine& engine, Scene* scene, std::string name);

    void AttachComponent(std::unique_ptr<Component> c);
    void PropagateActive(bool parentActive);
    void SetSceneRecursive(Scene* scene);
    std::vector<std::unique_ptr<SceneObject>>& OwnerList();

    Engine* _engine;
    Scene* _scene;
    std::string _name;
    Transform _transform{*this};
    SceneObject* _parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> _children;
    std::vector<std::unique_ptr<Component>> _components;
    std::uint64_t _id;
    bool _activeSelf = true;
    bool _activeInHierarchy = true;
    bool _pendingDestroy = false;
};

class Component : public Lifetime {
public:
    ~Component() override;

    SceneObject& Owner() const { return *_owner; }
    Transform& GetTransform() const { return _owner->GetTransform(); }
    Engine& GetEngine() const { return _owner->GetEngine(); }

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const { return _enabled && _owner->ActiveInHierarchy(); }
    bool IsStarted() const { return _started; }
    bool IsPendingDestroy() const { return _pendingDestroy || _owner->IsPendingDestroy(); }

    /// Starts a frame routine owned by this component; it runs at once up to
    /// its first wait. Returns an empty handle when the object is inactive
    /// (nothing runs then).
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
    std::size_t RunningRoutineCount() const;

protected:
    Component() = default;

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnStart() {}
    virtual void OnFixedStep() { _hooksMissing |= HOOK_FIXED; }
    virtual void OnUpdate() { _hooksMissing |= HOOK_UPDATE; }
    virtual void OnLateUpdate() { _hooksMissing |= HOOK_LATE; }
    virtual void OnDestroy() {}
    virtual void OnQuit() {}

private:
    friend class Engine;
    friend class SceneObject;
    friend class RoutineScheduler;

    /// The per-frame hooks, as bits of _hooksMissing; bit i is the engine's
    /// hook list i.
    static constexpr std::uint8_t HOOK_FIXED = 1, HOOK_UPDATE = 2, HOOK_LATE = 4;
    static constexpr int HOOK_LISTS = 3;
    static constexpr std::size_t UNLISTED = static_cast<std::size_t>(-1);

    SceneObject* _owner = nullptr;
    std::vector<RoutineState*> _routines;
    /// Where the engine keeps it: its place among all components and in each
    /// hook's list (UNLISTED once it has left one), so leaving costs no search.
    std::size_t _slot = UNLISTED;
    std::size_t _hookSlots[HOOK_LISTS] = {UNLISTED, UNLISTED, UNLISTED};
    /// Hooks found to be the base class's (set by the base hooks themselves).
    std::uint8_t _hooksMissing = 0;
    /// Place in the start order (see Engine::_pendingStart).
    std::uint64_t _createOrder = 0;
    bool _enabled = true;
    bool _created = false;
    bool _started = false;
    bool _pendingDestroy = false;
    bool _destroyed = false;
    /// True between OnEnable and OnDisable, so the two always pair up.
    bool _enableNotified = false;
};

} // namespace engine

#include "engine/core/Object.inl"
