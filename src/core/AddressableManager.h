#pragma once
// Loads assets by key through the engine's asset store and caches them: a key
// is loaded once and shared. Scene objects made from an asset are tracked so
// that the asset is released when the last of them goes.

#include "engine/assets/AssetStore.h"
#include "engine/core/Object.h"
#include "engine/routine/Task.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tambrell {

class AddressableManager : public engine::Component {
public:
    /// The asset of `name`, or nothing when the load failed (logged once as
    /// "Operation Failed. Key: <name>"; the empty result stays cached). A
    /// cached entry of another type fails the task.
    template <class T> engine::Task<std::shared_ptr<T>> LoadAssetAsync(std::string name);

    /// A new copy of the scene-object asset `name` under `parent`, named
    /// exactly `name`. Fails when the asset gives nothing.
    engine::Task<engine::SceneObject*> InstantiateAsync(std::string name, engine::SceneObject* parent);
    template <class T> engine::Task<T*> InstantiateAsync(std::string name, engine::SceneObject* parent);

    /// Destroys a copy made by InstantiateAsync and releases its asset when it
    /// was the last copy. Throws std::out_of_range (after destroying the
    /// object) when the object's name is not a key made here.
    void Release(engine::SceneObject* obj);

    /// Keys whose load gave nothing (cached as empty).
    std::vector<std::string> FailedKeys() const;
    /// Forgets the empty entries, so the next request loads those keys again
    /// (a retry after a failed boot step).
    void ClearFailedKeys();

    bool IsCached(const std::string& key) const { return _objectsInMemory.count(key) != 0; }
    std::size_t InstanceCount(const std::string& key) const;

protected:
    void OnCreate() override;

private:
    engine::Task<std::shared_ptr<engine::Asset>> LoadAnyAsync(std::string name);

    std::map<std::string, std::shared_ptr<engine::Asset>> _objectsInMemory;
    std::map<std::string, std::vector<engine::Ref<engine::SceneObject>>> _instantiatedObjects;
};

/// A cached asset asked for as another type than it is.
class AssetCastError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T> engine::Task<std::shared_ptr<T>> AddressableManager::LoadAssetAsync(std::string name) {
    auto asset = co_await LoadAnyAsync(name);
    if (!asset) co_return nullptr;
    auto typed = std::dynamic_pointer_cast<T>(asset);
    if (!typed) throw AssetCastError("asset '" + name + "' is a " + asset->Type + " asset, not the type asked for");
    co_return typed;
}

template <class T> engine::Task<T*> AddressableManager::InstantiateAsync(std::string name, engine::SceneObject* parent) {
    engine::Ref<engine::SceneObject> parentRef(parent);
    auto* copy = co_await InstantiateAsync(name, parentRef.Get());
    co_return copy ? copy->template GetComponent<T>() : nullptr;
}

} // namespace tambrell
