#pragma once
// The engine: owns the scenes, the clock, input, the routine scheduler, the
// main-thread queue, the asset store and (windowed) the window and renderer,
// and runs the frame.
//
// One frame, in this order (RunFrame):
//   1. platform events -> input state
//   2. time: unscaled frame time (wall clock, or the fixed --dt headless),
//      capped at 0.1 s; game frame time = that x time scale
//   3. fixed steps: while a whole fixed step is due: start steps of new
//      components, every OnFixedStep, the fixed-step hooks (physics), then
//      routines waiting for the fixed step
//   4. start steps of components created since, then every OnUpdate
//   5. background scene loads advance (their preloads are asked for), then
//      routines due (next frame, game and real time, conditions, finished
//      tasks), then jobs posted to the main thread (asset loads, replies)
//   6. late hooks: the animators, then the tweens; then every OnLateUpdate
//   7. render (windowed only) with the render hooks, then routines waiting
//      for the end of frame
//   8. deferred destruction, then a pending scene switch (one asked for, or
//      a background load that is ready and allowed to activate)
// Components are visited in creation order; a component added during a pass
// joins from the next frame on. Each of the three per-frame hooks has its own
// list: a component whose class does not override a hook leaves that list
// after its first call, so a table of meshes and lights costs the loop
// nothing. Lists are never shortened during a pass (a component that goes
// leaves an empty slot); they are compacted with the deferred destruction.
//
// The hooks of other engine layers (fixed step, late, render) run in the
// order they were added, all three kinds the same way: a hook added during a
// pass joins that same pass, a hook removed during a pass does not run again
// (even later in the same pass), and neither disturbs the pass.

#include "engine/assets/AssetStore.h"
#include "engine/core/FrameStats.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/routine/Scheduler.h"
#include "engine/render/WindowFit.h"
#include "engine/services/Platform.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Window;
class Renderer;
class Renderer3D;
class PhysicsWorld;

struct EngineConfig {
    bool Headless = true;
    /// Frame time of a headless run (and of a windowed run when > 0 and Fixed).
    double FixedFrameTime = 1.0 / 60.0;
    std::uint64_t Seed = 0;
    /// Headless runs wait for outstanding off-thread work at the drain, so a
    /// run repeats to the frame whatever the disk's speed.
    bool Deterministic = true;
    std::filesystem::path AssetRoot;
    int WindowWidth = 540;
    int WindowHeight = 960;
    std::string WindowTitle = "Tambrell";
    /// Where the window opens, and whether its size is fitted to the display.
    WindowPlacement Placement;
    bool Television = false;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The engine of this process (the last one constructed and not yet gone).
    static Engine* Current();

    const EngineConfig& Config() const { return _config; }
    bool IsHeadless() const { return _config.Headless; }

    /// Wall-clock cost and spacing of the frames run so far.
    FrameStats& GetFrameStats() { return _frameStats; }
    const FrameStats& GetFrameStats() const { return _frameStats; }
    Time& GetTime() { return _time; }
    const Time& GetTime() const { return _time; }
    Input& GetInput() { return _input; }
    Random& GetRandom() { return _random; }
    MainThreadQueue& MainThread() { return _mainThread; }
    AssetStore& Assets() { return *_assets; }
    RoutineScheduler& Routines() { return _routines; }
    Window* GetWindow() { return _window.get(); }
    Renderer* GetRenderer() { return _renderer.get(); }
    /// The 3-D pass (windowed runs only).
    Renderer3D* GetRenderer3D() { return _renderer3d.get(); }
    /// The platform stand-ins of this run.
    Platform& GetPlatform() { return _platform; }
    /// The physics world, made on first use; it steps in the fixed-step hooks.
    PhysicsWorld& Physics();

    /// Opens the window and GL context (windowed runs). Throws on failure.
    void OpenWindow();

    // --- scenes ------------------------------------------------------------------
    void RegisterScene(int buildIndex, SceneDefinition definition);
    bool HasScene(int buildIndex) const { return _sceneDefs.count(buildIndex) != 0; }
    /// Replaces the active scene at the end of this frame (at once when no
    /// frame is running).
    void LoadScene(int buildIndex);
    /// Loads in the background; see SceneLoad. Throws std::out_of_range for an
    /// index no scene has.
    std::shared_ptr<SceneLoad> LoadSceneAsync(int buildIndex);
    Scene* ActiveScene() const { return _active.get(); }
    Scene& PersistentScene() { return *_persistent; }

    // --- objects -----------------------------------------------------------------
    /// A new root object in the active scene (or the persistent scene before any
    /// scene is loaded).
    SceneObject& CreateObject(std::string name);
    /// Destroys at the end of the frame (OnDisable, then OnDestroy, children
    /// first); asking twice does nothing more.
    void Destroy(SceneObject* object);
    void Destroy(Component* component);
    /// A fresh copy of a prefab, named by its key, under `parent` (or at the root
    /// of the active scene).
    SceneObject& Instantiate(const PrefabAsset& prefab, SceneObject* parent);

    /// While a build scope is open, added components wait with their creation
    /// (and enable) hooks until the outermost scope closes, so hooks see every
    /// field the builder set.
    void BeginBuild();
    void EndBuild();

    /// Components of type T on active objects of the loaded scenes, in creation
    /// order (objects waiting for destruction excluded).
    template <class T> std::vector<T*> FindComponents(bool includeInactive = false) const;
    template <class T> T* FindComponent(bool includeInactive = false) const;
    /// An object by path from the root of a loaded scene ("PopupCanvas/PopupInfo").
    SceneObject* FindObject(std::string_view path) const;

    // --- the loop ----------------------------------------------------------------
    void RunFrame();
    /// Frames until `stop` says so or quit is requested.
    void Run(const std::function<bool()>& stop = {});
    void RequestQuit();
    bool QuitRequested() const { return _quitRequested; }
    bool HasQuit() const { return _hasQuit; }
    /// Tells every component that the application quits (OnQuit), then tears
    /// the scenes down. Runs once; also run by the destructor.
    void Shutdown();

    /// Frame-rate policy (windowed): 0 or less means as fast as vsync allows.
    void SetTargetFrameRate(int fps) { _targetFrameRate = fps; }
    int TargetFrameRate() const { return _targetFrameRate; }
    void SetVSyncCount(int count);
    int VSyncCount() const { return _vsync; }

    /// Hooks for engine layers that live outside core (physics, animation),
    /// run in the order they were added (see the frame order above).
    int AddFixedStepHook(std::function<void(double step)> hook);
    int AddLateHook(std::function<void()> hook);
    int AddRenderHook(std::function<void()> hook);
    void RemoveHook(int id);

    /// Seconds of wall-clock time since the engine was made.
    double RealTimeSinceStartup() const;

    /// Size of the screen in pixels: the window's drawable size, or the
    /// configured window size headless (screen-space layout and hit tests use
    /// it in both).
    int ScreenWidth() const;
    int ScreenHeight() const;

    /// Components in each per-frame hook list (0 fixed step, 1 update, 2 late
    /// update), empty slots not counted: what a pass visits, for tests and
    /// benchmarks.
    std::size_t HookListLength(int list) const;

    // --- internal: used by SceneObject and Component ---
    void OnComponentAdded(Component& c);
    void NotifyEnabled(Component& c, bool enabled);
    /// Sets the component's bits in the hook lists from its state (see
    /// _hookCallable); called wherever that state changes.
    void RefreshCallable(Component& c);
    std::uint64_t NextObjectId() { return ++_nextObjectId; }

private:
    struct Hook {
        int Id = 0;
        /// Removed during a pass: skipped, and dropped once no pass runs.
        bool Removed = false;
        /// Plain hooks ignore the step.
        std::function<void(double step)> Call;
    };
    /// Shared, so that the hook being called stays alive whatever it adds
    /// to or removes from its list.
    using HookList = std::vector<std::shared_ptr<Hook>>;

    void RunCreate(Component& c);
    void RunStarts();
    void QueueStart(Component& c);
    struct StartEntry;
    static bool StartsLater(const StartEntry& a, const StartEntry& b);
    /// Runs hook list `list` (0 fixed step, 1 update, 2 late update).
    void RunHookList(int list, void (*fn)(Component&));
    int AddHook(HookList& list, std::function<void(double)> call);
    /// Runs every hook of `list` (see the frame order above).
    void RunHooks(HookList& list, double step);
    /// Takes the component out of every list it is in.
    void Unlist(Component& c);
    void FlushDestroy();
    void DestroyNow(SceneObject& o);
    void DestroyComponentNow(Component& c);
    void DestroyHierarchyHooks(SceneObject& o);
    void SwitchScene(int buildIndex);
    void TearDownScene(std::unique_ptr<Scene>& scene);
    void PumpEvents();
    void Render();
    void AdvanceSceneLoads();
    void CompactComponents();
    void CollectScene(const Scene& s, std::vector<Component*>& out, bool includeInactive) const;

    EngineConfig _config;
    Time _time;
    FrameStats _frameStats;
    Input _input;
    Random _random;
    MainThreadQueue _mainThread;
    RoutineScheduler _routines{_time};
    std::unique_ptr<AssetStore> _assets;
    std::unique_ptr<Window> _window;
    std::unique_ptr<Renderer> _renderer;
    std::unique_ptr<Renderer3D> _renderer3d;
    Platform _platform;
    std::unique_ptr<PhysicsWorld> _physics;

    std::map<int, SceneDefinition> _sceneDefs;
    std::unique_ptr<Scene> _persistent;
    std::unique_ptr<Scene> _active;
    int _pendingScene = -1;
    std::vector<std::shared_ptr<SceneLoad>> _sceneLoads;

    /// Every live component in creation order; destroyed ones become nullptr
    /// until the next compaction.
    std::vector<Component*> _components;
    /// Components that may override each per-frame hook, in creation order;
    /// empty slots (nullptr) until the next compaction, like _components.
    std::vector<Component*> _hookLists[Component::HOOK_LISTS];
    /// Beside each hook list, a bit per slot: set where a pass calls the
    /// component (started, enabled between its OnEnable and OnDisable, on
    /// an active object, not destroyed), kept up to date as each of those
    /// changes (RefreshCallable). Most listed components are pooled and
    /// inactive; a pass reads these words, not the components and their
    /// objects.
    std::vector<std::uint64_t> _hookCallable[Component::HOOK_LISTS];
    /// Empty slots in all the lists together.
    std::size_t _listGaps = 0;
    /// Components that may start, by the order in which they were created
    /// (a min-heap on that order): each enters when created and again
    /// whenever it is enabled before it has started, and leaves when it
    /// starts or is found unable to. Inactive components waiting to start
    /// cost nothing until they are enabled.
    struct StartEntry {
        std::uint64_t Order;
        Ref<Component> Who;
    };
    std::vector<StartEntry> _pendingStart;
    std::uint64_t _createOrder = 0;
    std::vector<Ref<SceneObject>> _destroyObjects;
    std::vector<Ref<Component>> _destroyComponents;
    int _buildDepth = 0;
    std::vector<Ref<Component>> _pendingCreate;

    HookList _fixedHooks, _lateHooks, _renderHooks;
    int _nextHookId = 1;
    /// Hook passes under way: removed hooks leave their lists when none is.
    int _hookPasses = 0;

    std::uint64_t _nextObjectId = 0;
    bool _inFrame = false;
    bool _quitRequested = false;
    bool _hasQuit = false;
    int _targetFrameRate = 60;
    int _vsync = 1;
    double _startWall = 0;
    double _lastWall = 0;
    Engine* _previous = nullptr;
};

template <class T> std::vector<T*> Engine::FindComponents(bool includeInactive) const {
    std::vector<T*> out;
    for (Component* c : _components) {
        if (!c || !c->_created || c->IsPendingDestroy()) continue;
        if (!includeInactive && !c->Owner().ActiveInHierarchy()) continue;
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
    return out;
}

template <class T> T* Engine::FindComponent(bool includeInactive) const {
    for (Component* c : _components) {
        if (!c || !c->_created || c->IsPendingDestroy()) continue;
        if (!includeInactive && !c->Owner().ActiveInHierarchy()) continue;
        if (auto* t = dynamic_cast<T*>(c)) return t;
    }
    return nullptr;
}

} // namespace engine
