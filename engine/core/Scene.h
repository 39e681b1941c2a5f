#pragma once
// Scenes by build index. A scene is built by code (a builder function from
// content/) when it loads; loading replaces the active scene, and objects kept
// across scenes live in the persistent scene meanwhile.

#include "engine/core/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Scene {
public:
    Scene(Engine& engine, int buildIndex, std::string name, bool persistent = false);
    ~Scene();

    int BuildIndex() const { return _buildIndex; }
    const std::string& Name() const { return _name; }
    bool IsPersistent() const { return _persistent; }

    SceneObject& CreateObject(std::string name);
    std::size_t RootCount() const { return _roots.size(); }
    SceneObject* Root(std::size_t i) const { return _roots.at(i).get(); }
    /// A root object by name, or a path below it ("Canvas/Panel").
    SceneObject* Find(std::string_view path) const;

private:
    friend class Engine;
    friend class SceneObject;
    Engine& _engine;
    int _buildIndex;
    std::string _name;
    bool _persistent;
    std::vector<std::unique_ptr<SceneObject>> _roots;
};

/// How a scene is made.
struct SceneDefinition {
    std::string Name;
    std::function<void(Scene&)> Build;
    /// Asset keys fetched while a background load prepares the scene.
    std::vector<std::string> Preload;
};

/// A background load: prepares the scene (preloads its assets), then holds at
/// progress 0.9 until activation is allowed; activation happens at the end of
/// the frame, after which IsDone() is true.
class SceneLoad {
public:
    float Progress() const { return _progress; }
    bool IsDone() const { return _done; }
    bool AllowActivation = true;
    int BuildIndex() const { return _index; }

private:
    friend class Engine;
    int _index = -1;
    float _progress = 0;
    int _pendingPreloads = 0;
    bool _started = false;
    bool _done = false;
};

} // namespace engine
