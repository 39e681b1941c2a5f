#include "engine/core/Scene.h"

#include "engine/core/Engine.h"

namespace engine {

Scene::Scene(Engine& engine, int buildIndex, std::string name, bool persistent)
    : _engine(engine), _buildIndex(buildIndex), _name(std::move(name)), _persistent(persistent) {}

Scene::~Scene() = default;

SceneObject& Scene::CreateObject(std::string name) {
    auto o = std::unique_ptr<SceneObject>(new SceneObject(_engine, this, std::move(name)));
    auto& ref = *o;
    _roots.push_back(std::move(o));
    return ref;
}

SceneObject* Scene::Find(std::string_view path) const {
    auto slash = path.find('/');
    auto rootName = path.substr(0, slash);
    for (auto& r : _roots) {
        if (r->Name() != rootName || r->IsPendingDestroy()) continue;
        if (slash == std::string_view::npos) return r.get();
        if (auto* found = r->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

} // namespace engine
