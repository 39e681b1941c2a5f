#include "engine/core/Engine.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "engine/render/Renderer3D.h"
#include "engine/render/Window.h"
#include "engine/ui/ImageAsset.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <chrono>
#include <thread>

namespace engine {
namespace {

Engine* g_current = nullptr;

double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

/// How long a deterministic frame waits for outstanding off-thread work
/// before it gives up and lets the frame go on (a stuck worker must not hang
/// a headless run forever).
constexpr double DETERMINISTIC_WAIT_SECONDS = 30;

} // namespace

Engine::Engine(EngineConfig config) : _config(std::move(config)), _random(_config.Seed) {
    _previous = g_current;
    g_current = this;
    _assets = std::make_unique<AssetStore>(_mainThread);
    RegisterImageDecoder(*_assets);
    if (!_config.AssetRoot.empty()) _assets->OpenCatalog(_config.AssetRoot);
    _persistent = std::make_unique<Scene>(*this, -1, "Persistent", true);
    _startWall = _lastWall = WallSeconds();
    RoutineScheduler::SetCurrent(&_routines);
}

Engine::~Engine() {
    Shutdown();
    _assets->Shutdown();
    // Completions posted by the worker after shutdown are dropped with the queue.
    _renderer3d.reset();
    _renderer.reset();
    _window.reset();
    if (g_current == this) g_current = _previous;
    if (RoutineScheduler::Current() == &_routines)
        RoutineScheduler::SetCurrent(g_current ? &g_current->_routines : nullptr);
}

Engine* Engine::Current() { return g_current; }

void Engine::OpenWindow() {
    if (_config.Headless) throw std::logic_error("a headless engine has no window");
    _window = std::make_unique<Window>();
    _window->Open(_config.WindowTitle, _config.WindowWidth, _config.WindowHeight, _config.Placement);
    _renderer = std::make_unique<Renderer>(*_window);
    _renderer3d = std::make_unique<Renderer3D>();
    SetVSyncCount(_vsync);
}

void Engine::SetVSyncCount(int count) {
    _vsync = count;
    if (_window) _window->SetVSync(count > 0);
}

double Engine::RealTimeSinceStartup() const { return WallSeconds() - _startWall; }

int Engine::ScreenWidth() const { return _window ? _window->Width() : _config.WindowWidth; }
int Engine::ScreenHeight() const { return _window ? _window->Height() : _config.WindowHeight; }

// --- scenes ------------------------------------------------------------------------

void Engine::RegisterScene(int buildIndex, SceneDefinition definition) {
    _sceneDefs[buildIndex] = std::move(definition);
}

void Engine::LoadScene(int buildIndex) {
    if (!HasScene(buildIndex)) {
        Log::Error("no scene with build index {}", buildIndex);
        return;
    }
    if (_inFrame) _pendingScene = buildIndex;
    else SwitchScene(buildIndex);
}

std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(int buildIndex) {
    if (!HasScene(buildIndex)) throw std::out_of_range("no scene with build index " + std::to_string(buildIndex));
    auto load = std::make_shared<SceneLoad>();
    load->_index = buildIndex;
    _sceneLoads.push_back(load);
    return load;
}

void Engine::AdvanceSceneLoads() {
    for (auto& load : _sceneLoads) {
        if (load->_done) continue;
        if (!load->_started) {
            load->_started = true;
            auto& def = _sceneDefs.at(load->_index);
            std::weak_ptr<SceneLoad> weak = load;
            for (auto& key : def.Preload) {
                ++load->_pendingPreloads;
                _assets->Load(key).OnDone([weak, key] {
                    if (auto l = weak.lock()) --l->_pendingPreloads;
                });
            }
        }
        if (load->_pendingPreloads == 0) load->_progress = std::max(load->_progress, 0.9f);
        else load->_progress = 0.45f;
    }
}

void Engine::SwitchScene(int buildIndex) {
    auto& def = _sceneDefs.at(buildIndex);
    if (_active) TearDownScene(_active);
    CompactComponents();
    _active = std::make_unique<Scene>(*this, buildIndex, def.Name);
    Log::Debug("scene {} '{}' loading", buildIndex, def.Name);
    BeginBuild();
    try {
        def.Build(*_active);
    } catch (const std::exception& e) {
        Log::Error("building scene '{}' failed: {}", def.Name, e.what());
    }
    EndBuild();
    for (auto& load : _sceneLoads) {
        if (load->_index == buildIndex && load->_progress >= 0.9f && load->AllowActivation) {
            load->_progress = 1;
            load->_done = true;
        }
    }
    _sceneLoads.erase(std::remove_if(_sceneLoads.begin(), _sceneLoads.end(), [](auto& l) { return l->_done; }),
                      _sceneLoads.end());
}

void Engine::TearDownScene(std::unique_ptr<Scene>& scene) {
    // Hooks first for the whole scene, then free it.
    for (std::size_t i = scene->_roots.size(); i-- > 0;) {
        auto& root = scene->_roots[i];
        if (root) DestroyHierarchyHooks(*root);
    }
    for (Component* c : _components)
        if (c && c->_owner->GetScene() == scene.get()) Unlist(*c);
    scene.reset();
}

// --- objects -------------------------------------------------------------------------

SceneObject& Engine::CreateObject(std::string name) {
    Scene* s = _active ? _active.get() : _persistent.get();
    return s->CreateObject(std::move(name));
}

void Engine::BeginBuild() { ++_buildDepth; }

void Engine::EndBuild() {
    if (_buildDepth <= 0) return;
    if (--_buildDepth > 0) return;
    // Creation hooks may build more (instantiate, add components): those join
    // the list and run in this same loop.
    for (std::size_t i = 0; i < _pendingCreate.size(); ++i) {
        if (Component* c = _pendingCreate[i].Get()) RunCreate(*c);
    }
    _pendingCreate.clear();
}

SceneObject& Engine::Instantiate(const PrefabAsset& prefab, SceneObject* parent) {
    SceneObject& o = parent ? parent->CreateChild(prefab.Key) : CreateObject(prefab.Key);
    BeginBuild();
    try {
        if (prefab.Build) prefab.Build(o);
    } catch (...) {
        EndBuild();
        throw;
    }
    o.SetName(prefab.Key);
    EndBuild();
    return o;
}

void Engine::OnComponentAdded(Component& c) {
    c._slot = _components.size();
    _components.push_back(&c);
    for (int list = 0; list < Component::HOOK_LISTS; ++list) {
        c._hookSlots[list] = _hookLists[list].size();
        _hookLists[list].push_back(&c);
        if (c._hookSlots[list] % 64 == 0) _hookCallable[list].push_back(0);
    }
    if (_buildDepth > 0) _pendingCreate.emplace_back(&c);
    else RunCreate(c);
}

void Engine::RunCreate(Component& c) {
    if (c._created || c._destroyed) return;
    c._created = true;
    try {
        c.OnCreate();
    } catch (const std::exception& e) {
        Log::Error("creation of a component on '{}' failed: {}", c.Owner().Path(), e.what());
    }
    if (c._enabled && c.Owner().ActiveInHierarchy() && !c._enableNotified && !c._destroyed) NotifyEnabled(c, true);
    // The order is taken when creation (its enabling included) ends, so
    // components made meanwhile start before this one.
    c._createOrder = ++_createOrder;
    QueueStart(c);
}

void Engine::QueueStart(Component& c) {
    if (c._started || c._destroyed) return;
    _pendingStart.push_back({c._createOrder, Ref<Component>(&c)});
    std::push_heap(_pendingStart.begin(), _pendingStart.end(), StartsLater);
}

bool Engine::StartsLater(const StartEntry& a, const StartEntry& b) { return a.Order > b.Order; }

namespace {

void SetBit(std::vector<std::uint64_t>& words, std::size_t slot, bool on) {
    std::uint64_t mask = std::uint64_t{1} << (slot % 64);
    if (on) words[slot / 64] |= mask;
    else words[slot / 64] &= ~mask;
}

} // namespace

void Engine::RefreshCallable(Component& c) {
    bool callable = c._enableNotified && c._started && !c._destroyed && c._enabled && c._owner->ActiveInHierarchy();
    for (int list = 0; list < Component::HOOK_LISTS; ++list) {
        std::size_t slot = c._hookSlots[list];
        if (slot < _hookLists[list].size() && _hookLists[list][slot] == &c) SetBit(_hookCallable[list], slot, callable);
    }
}

void Engine::NotifyEnabled(Component& c, bool enabled) {
    c._enableNotified = enabled;
    RefreshCallable(c);
    // Created but not started: it may start now. (While its own creation
    // is under way it has no place in the order yet; the creation queues it.)
    if (enabled && c._createOrder != 0) QueueStart(c);
    try {
        if (enabled) c.OnEnable();
        else c.OnDisable();
    } catch (const std::exception& e) {
        Log::Error("{} of a component on '{}' failed: {}", enabled ? "enabling" : "disabling", c.Owner().Path(),
                   e.what());
    }
}

void Engine::Destroy(SceneObject* object) {
    if (!object || object->_pendingDestroy) return;
    object->_pendingDestroy = true;
    _destroyObjects.emplace_back(object);
    if (!_inFrame) FlushDestroy();
}

void Engine::Destroy(Component* component) {
    if (!component || component->_pendingDestroy) return;
    component->_pendingDestroy = true;
    _destroyComponents.emplace_back(component);
    if (!_inFrame) FlushDestroy();
}

void Engine::DestroyHierarchyHooks(SceneObject& o) {
    for (std::size_t i = o._children.size(); i-- > 0;) {
        if (i < o._children.size()) DestroyHierarchyHooks(*o._children[i]);
    }
    for (std::size_t i = o._components.size(); i-- > 0;) {
        Component& c = *o._components[i];
        if (c._destroyed) continue;
        DestroyComponentNow(c);
    }
    o._pendingDestroy = true;
}

void Engine::DestroyComponentNow(Component& c) {
    if (c._destroyed) return;
    if (c._enableNotified) NotifyEnabled(c, false);
    c.StopAllRoutines();
    c._destroyed = true;
    RefreshCallable(c);
    if (c._created) {
        try {
            c.OnDestroy();
        } catch (const std::exception& e) {
            Log::Error("destruction of a component on '{}' failed: {}", c.Owner().Path(), e.what());
        }
    }
    // A destroy hook may have started a routine; it goes with the component.
    c.StopAllRoutines();
    Unlist(c);
}

void Engine::Unlist(Component& c) {
    // A slot is only trusted when it still holds this component (the lists
    // are cleared wholesale at shutdown).
    auto leave = [&](std::vector<Component*>& v, std::size_t& slot) {
        if (slot < v.size() && v[slot] == &c) {
            v[slot] = nullptr;
            ++_listGaps;
        }
        slot = Component::UNLISTED;
    };
    leave(_components, c._slot);
    for (int list = 0; list < Component::HOOK_LISTS; ++list) {
        std::size_t slot = c._hookSlots[list];
        if (slot < _hookLists[list].size() && _hookLists[list][slot] == &c) SetBit(_hookCallable[list], slot, false);
        leave(_hookLists[list], c._hookSlots[list]);
    }
}

void Engine::DestroyNow(SceneObject& o) {
    DestroyHierarchyHooks(o);
    auto& list = o.OwnerList();
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &o; });
    if (it != list.end()) {
        auto doomed = std::move(*it);
        list.erase(it);
        doomed.reset();
    }
}

void Engine::FlushDestroy() {
    // Hooks may ask for more destruction; keep going until nothing is left.
    while (!_destroyObjects.empty() || !_destroyComponents.empty()) {
        auto comps = std::move(_destroyComponents);
        _destroyComponents.clear();
        for (auto& r : comps) {
            Component* c = r.Get();
            if (!c) continue;
            DestroyComponentNow(*c);
            auto& list = c->_owner->_components;
            auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
            if (it != list.end()) {
                auto doomed = std::move(*it);
                list.erase(it);
            }
        }
        auto objs = std::move(_destroyObjects);
        _destroyObjects.clear();
        for (auto& r : objs)
            if (SceneObject* o = r.Get()) DestroyNow(*o);
    }
    CompactComponents();
}

void Engine::CompactComponents() {
    // Empty slots cost a pass next to nothing; squeezing thousands of
    // entries because one effect went each frame cost more than the passes.
    std::size_t total = _components.size();
    for (auto& list : _hookLists) total += list.size();
    if (_listGaps == 0 || _listGaps * 4 < total) return;
    _listGaps = 0;
    std::size_t kept = 0;
    for (Component* c : _components) {
        if (!c) continue;
        c->_slot = kept;
        _components[kept++] = c;
    }
    _components.resize(kept);
    for (int list = 0; list < Component::HOOK_LISTS; ++list) {
        auto& v = _hookLists[list];
        auto& bits = _hookCallable[list];
        kept = 0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            Component* c = v[i];
            if (!c) continue;
            c->_hookSlots[list] = kept;
            // kept <= i: the bit moves down onto a slot already read.
            SetBit(bits, kept, (bits[i / 64] >> (i % 64)) & 1);
            v[kept++] = c;
        }
        v.resize(kept);
        bits.resize((kept + 63) / 64);
        // Bits past the end stay clear for the slots to come.
        if (kept % 64) bits.back() &= (std::uint64_t{1} << (kept % 64)) - 1;
    }
}

SceneObject* Engine::FindObject(std::string_view path) const {
    if (_active)
        if (auto* o = _active->Find(path)) return o;
    return _persistent->Find(path);
}

// --- hooks ---------------------------------------------------------------------------

PhysicsWorld& Engine::Physics() {
    if (!_physics) {
        _physics.reset(new PhysicsWorld(*this));
        AddFixedStepHook([world = _physics.get()](double step) { world->Step(step); });
    }
    return *_physics;
}

int Engine::AddHook(HookList& list, std::function<void(double)> call) {
    auto hook = std::make_shared<Hook>();
    hook->Id = _nextHookId++;
    hook->Call = std::move(call);
    list.push_back(std::move(hook));
    return list.back()->Id;
}
int Engine::AddFixedStepHook(std::function<void(double)> hook) { return AddHook(_fixedHooks, std::move(hook)); }
int Engine::AddLateHook(std::function<void()> hook) {
    return AddHook(_lateHooks, [hook = std::move(hook)](double) { hook(); });
}
int Engine::AddRenderHook(std::function<void()> hook) {
    return AddHook(_renderHooks, [hook = std::move(hook)](double) { hook(); });
}
void Engine::RemoveHook(int id) {
    for (auto* list : {&_fixedHooks, &_lateHooks, &_renderHooks}) {
        for (auto& h : *list)
            if (h->Id == id) h->Removed = true;
        if (_hookPasses == 0) std::erase_if(*list, [](auto& h) { return h->Removed; });
    }
}

void Engine::RunHooks(HookList& list, double step) {
    struct Pass {
        Engine& E;
        explicit Pass(Engine& e) : E(e) { ++E._hookPasses; }
        ~Pass() {
            if (--E._hookPasses > 0) return;
            for (auto* l : {&E._fixedHooks, &E._lateHooks, &E._renderHooks})
                std::erase_if(*l, [](auto& h) { return h->Removed; });
        }
    } pass(*this);
    // An index over the list as it grows: a hook may add hooks (the list may
    // move; they join this pass) or remove any (marked, skipped from then on).
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::shared_ptr<Hook> hook = list[i];
        if (!hook->Removed) hook->Call(step);
    }
}

// --- the frame ------------------------------------------------------------------------

void Engine::RunStarts() {
    // The earliest created first; a start step may create or enable
    // components, which join the heap and start in this pass, in order.
    while (!_pendingStart.empty()) {
        std::pop_heap(_pendingStart.begin(), _pendingStart.end(), StartsLater);
        Component* c = _pendingStart.back().Who.Get();
        _pendingStart.pop_back();
        // Disabled (or on its way out) before its turn: it comes back when
        // it is enabled again.
        if (!c || c->_started || c->_destroyed || !c->IsActiveAndEnabled() || c->IsPendingDestroy()) continue;
        c->_started = true;
        RefreshCallable(*c);
        try {
            c->OnStart();
        } catch (const std::exception& e) {
            Log::Error("start of a component on '{}' failed: {}", c->Owner().Path(), e.what());
        }
    }
}

std::size_t Engine::HookListLength(int list) const {
    if (list < 0 || list >= Component::HOOK_LISTS) return 0;
    const auto& v = _hookLists[list];
    return static_cast<std::size_t>(std::count_if(v.begin(), v.end(), [](Component* c) { return c != nullptr; }));
}

namespace {

/// The first callable slot at or after `i` (or `n`), a word of 64 slots at
/// a time, as most of a list is inactive pooled components.
std::size_t NextCallable(const std::vector<std::uint64_t>& bits, std::size_t i, std::size_t n) {
    while (i < n) {
        std::uint64_t word = bits[i / 64] >> (i % 64);
        if (word) return std::min(n, i + static_cast<std::size_t>(std::countr_zero(word)));
        i = (i | 63) + 1;
    }
    return n;
}

} // namespace

void Engine::RunHookList(int list, void (*fn)(Component&)) {
    auto& v = _hookLists[list];
    auto& bits = _hookCallable[list];
    const auto bit = static_cast<std::uint8_t>(1u << list);
    // Index loop over the size at the start: hooks may add components (the
    // list may grow and move), and those join from the next pass. A hook
    // that enables or disables a component later in the list is seen, as
    // the bits are read as the pass goes.
    std::size_t n = v.size();
    for (std::size_t i = NextCallable(bits, 0, n); i < n; i = NextCallable(bits, i + 1, n)) {
        Component* c = v[i];
        // Objects waiting for destruction still take part in the frame that
        // asked for it; they go at its end.
        assert(c && c->_started && c->IsActiveAndEnabled() && !c->_destroyed);
        // What the component itself holds is read anyway to call it; a bit
        // gone stale there must not call one that never started or has gone.
        if (!c || !c->_started || !c->_enabled || c->_destroyed) [[unlikely]]
            continue;
        try {
            fn(*c);
        } catch (const std::exception& e) {
            Log::Error("a component on '{}' failed: {}", c->Owner().Path(), e.what());
        }
        if (c->_hooksMissing & bit) {
            SetBit(bits, i, false);
            v[i] = nullptr;
            c->_hookSlots[list] = Component::UNLISTED;
            ++_listGaps;
        }
    }
}

void Engine::PumpEvents() {
    if (_window) {
        auto r = _window->PumpEvents(_input);
        if (r.QuitRequested) RequestQuit();
        _time.SetPaused(!r.Focused);
    }
}

void Engine::Render() {
    if (!_renderer) return;
    _renderer->PlanFrame(_persistent.get(), _active.get());
    // The table first; the flat interface draws over it (unless a panel
    // covers the whole window). A camera over the whole window clears it.
    bool table = _renderer3d && !_renderer->TableHidden();
    _renderer->BeginFrame(!table || !_renderer3d->ClearsWindow(*this));
    if (table) _renderer3d->RenderCameras(*this, _window->Width(), _window->Height());
    if (_persistent) _renderer->DrawScene(*_persistent);
    if (_active) _renderer->DrawScene(*_active);
    _renderer->DrawOnTop();
    RunHooks(_renderHooks, 0);
    _renderer->EndFrame();
}

void Engine::RunFrame() {
    if (_hasQuit) return;
    _inFrame = true;
    RoutineScheduler::SetCurrent(&_routines);

    // 1. input
    PumpEvents();
    _input.BeginFrame();

    // 2. time
    double now = WallSeconds();
    double interval = now - _lastWall;
    double frame = _config.Headless ? _config.FixedFrameTime : interval;
    _lastWall = now;
    _time.BeginFrame(frame);

    // 3. fixed steps
    int steps = _time.FixedStepsDue();
    for (int s = 0; s < steps; ++s) {
        RunStarts();
        _time.BeginFixedStep();
        RunHookList(0, [](Component& c) { c.OnFixedStep(); });
        RunHooks(_fixedHooks, _time.FixedDeltaTime());
        _routines.RunFixedStep();
        _time.EndFixedStep();
    }

    // 4. start, update
    RunStarts();
    RunHookList(1, [](Component& c) { c.OnUpdate(); });

    // 5. background scene loads, routines, then main-thread jobs
    AdvanceSceneLoads();
    _routines.RunFrame();
    if (_config.Headless && _config.Deterministic) {
        if (!_mainThread.DrainAll(DETERMINISTIC_WAIT_SECONDS))
            Log::Warning("off-thread work still outstanding after {} s; the frame goes on", DETERMINISTIC_WAIT_SECONDS);
    } else {
        _mainThread.Drain();
    }
    if (_platform.Device) _platform.Device->Poll();

    // 6. late
    RunHooks(_lateHooks, 0);
    RunHookList(2, [](Component& c) { c.OnLateUpdate(); });

    // 7. render, end of frame
    Render();
    _routines.RunEndOfFrame();

    // 8. destruction, scene switch
    FlushDestroy();
    for (auto& load : _sceneLoads) {
        if (!load->_done && load->_progress >= 0.9f && load->AllowActivation && _pendingScene < 0)
            _pendingScene = load->_index;
    }
    if (_pendingScene >= 0) {
        int index = _pendingScene;
        _pendingScene = -1;
        SwitchScene(index);
    }
    _inFrame = false;

    double spent = WallSeconds() - now;
    _frameStats.Record(spent, interval);
    if (_quitRequested) Shutdown();
    else if (!_config.Headless && _targetFrameRate > 0) {
        double budget = 1.0 / _targetFrameRate;
        if (spent < budget) std::this_thread::sleep_for(std::chrono::duration<double>(budget - spent));
    }
}

void Engine::Run(const std::function<bool()>& stop) {
    while (!_hasQuit && !_quitRequested && !(stop && stop())) RunFrame();
}

void Engine::RequestQuit() { _quitRequested = true; }

void Engine::Shutdown() {
    if (_hasQuit) return;
    _hasQuit = true;
    _inFrame = true; // destruction requested from hooks waits for the teardown below
    std::size_t n = _components.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = _components[i];
        if (!c || !c->_created || c->_destroyed) continue;
        try {
            c->OnQuit();
        } catch (const std::exception& e) {
            Log::Error("quit notification on '{}' failed: {}", c->Owner().Path(), e.what());
        }
    }
    if (_active) TearDownScene(_active);
    if (_persistent) TearDownScene(_persistent);
    _destroyObjects.clear();
    _destroyComponents.clear();
    _pendingCreate.clear();
    _pendingStart.clear();
    _components.clear();
    for (auto& list : _hookLists) list.clear();
    for (auto& bits : _hookCallable) bits.clear();
    _listGaps = 0;
    _persistent = std::make_unique<Scene>(*this, -1, "Persistent", true);
    _inFrame = false;
}

} // namespace engine
