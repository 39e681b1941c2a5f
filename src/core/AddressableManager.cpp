#include "core/AddressableManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <stdexcept>

namespace tambrell {

void AddressableManager::OnCreate() {
    _objectsInMemory.clear();
    _instantiatedObjects.clear();
}

engine::Task<std::shared_ptr<engine::Asset>> AddressableManager::LoadAnyAsync(std::string name) {
    if (auto it = _objectsInMemory.find(name); it != _objectsInMemory.end()) co_return it->second;
    engine::Ref<AddressableManager> self(this);
    std::shared_ptr<engine::Asset> asset;
    auto load = GetEngine().Assets().Load(name);
    try {
        asset = co_await load;
    } catch (const std::exception& e) {
        // The store's reason goes to the log; the caller sees nothing, as for
        // any key the store does not hold.
        engine::Log::Warning("{}", e.what());
        asset = nullptr;
    }
    if (!self) co_return asset; // the service went away meanwhile
    _objectsInMemory[name] = asset;
    if (!asset) engine::Log::Error("Operation Failed. Key: {}", name);
    co_return asset;
}

engine::Task<engine::SceneObject*> AddressableManager::InstantiateAsync(std::string name, engine::SceneObject* parent) {
    engine::Ref<engine::SceneObject> parentRef(parent);
    bool hadParent = parent != nullptr;
    auto prefab = co_await LoadAssetAsync<engine::PrefabAsset>(name);
    if (!prefab) throw engine::AssetError("cannot instantiate '" + name + "': the asset gives nothing");
    if (hadParent && !parentRef) throw engine::AssetError("cannot instantiate '" + name + "': its parent is gone");
    auto& list = _instantiatedObjects[name];
    auto& copy = GetEngine().Instantiate(*prefab, parentRef.Get());
    copy.SetName(name);
    list.emplace_back(&copy);
    co_return &copy;
}

void AddressableManager::Release(engine::SceneObject* obj) {
    if (!obj) return;
    std::string key = obj->Name();
    engine::Ref<engine::SceneObject> ref(obj);
    GetEngine().Destroy(obj);
    auto it = _instantiatedObjects.find(key);
    if (it == _instantiatedObjects.end())
        throw std::out_of_range("Release: '" + key + "' is not an asset key of an instantiated object");
    auto& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& r) { return !r || r == ref; }), list.end());
    // Copies destroyed some other way (with their parent) leave empty
    // references behind; they do not count as live copies.
    if (list.empty()) {
        GetEngine().Assets().Release(key);
        _objectsInMemory.erase(key);
    }
}

std::vector<std::string> AddressableManager::FailedKeys() const {
    std::vector<std::string> out;
    for (auto& [k, v] : _objectsInMemory)
        if (!v) out.push_back(k);
    return out;
}

void AddressableManager::ClearFailedKeys() {
    for (auto it = _objectsInMemory.begin(); it != _objectsInMemory.end();) {
        if (!it->second) it = _objectsInMemory.erase(it);
        else ++it;
    }
}

std::size_t AddressableManager::InstanceCount(const std::string& key) const {
    auto it = _instantiatedObjects.find(key);
    if (it == _instantiatedObjects.end()) return 0;
    return std::count_if(it->second.begin(), it->second.end(), [](auto& r) { return static_cast<bool>(r); });
}

} // namespace tambrell
