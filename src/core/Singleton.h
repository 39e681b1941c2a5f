#pragma once
// Lookup-or-create for the long-lived services. Every service is a component
// found through Singleton<T>::GetInstance(), which returns the one live
// instance, creating it (on a new object kept across scenes) when the loaded
// scenes hold none.
//
// The non-generic base is SingletonBase (C++ cannot give a class and a class
// template one name); the log lines still say "Singleton".

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>

namespace tambrell {

class SingletonBase : public engine::Component {
public:
    /// Set when the application receives the quit notification; from then on
    /// lookups return nothing, so no service is re-created during shutdown.
    static bool Quitting() { return s_quitting; }
    /// A new game run in the same process (tests) starts with the flag clear.
    static void ResetForNewRun() { s_quitting = false; }

protected:
    void OnQuit() override { s_quitting = true; }

    /// The demangled, namespace-qualified name of a type ("tambrell::Manager").
    static std::string FullTypeName(const std::type_info& type);

private:
    static inline bool s_quitting = false;
};

template <class T> class Singleton : public SingletonBase {
public:
    static T* GetInstance();
    /// The instance when there is one, never making it: what a caller wants
    /// that must not bring a service into a scene that has none (a test
    /// table). Fast once GetInstance has found or made the instance; otherwise
    /// a search of the scene, without warnings.
    static T* Existing();

protected:
    Singleton() = default;
    /// Creation hook of the service; runs once, after the object is marked to
    /// survive scene loads.
    virtual void OnAwake() {}
    void OnCreate() final {
        if (_persistent) Owner().KeepAcrossScenes();
        OnAwake();
    }

private:
    bool _persistent = true;
    static inline engine::Ref<T> _instance;
    /// Re-entrant: a creation hook may look up its own type again.
    static std::recursive_mutex& Lock() {
        static std::recursive_mutex lock;
        return lock;
    }
};

template <class T> T* Singleton<T>::GetInstance() {
    using engine::Log;
    if (Quitting()) {
        Log::Warning("[{0}<{1}>] Instance will not be returned because the application is quitting.", "Singleton",
                     FullTypeName(typeid(T)));
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (T* live = _instance.Get(); live && !live->IsPendingDestroy()) return live;

    engine::Engine* engine = engine::Engine::Current();
    if (!engine) return nullptr;
    auto found = engine->FindComponents<T>();
    T* result = nullptr;
    if (found.empty()) {
        Log::Info("[{0}<{1}>] An instance is needed in the scene and no existing instances were found, so a new "
                  "instance will be created.",
                  "Singleton", FullTypeName(typeid(T)));
        auto& object = engine->CreateObject(fmt::format("({0}){1}", "Singleton", FullTypeName(typeid(T))));
        result = &object.AddComponent<T>();
    } else {
        if (found.size() > 1) {
            Log::Warning("[{0}<{1}>] There should never be more than one {2} of type {3} in the scene, but {4} were "
                         "found. The first instance found will be used, and all others will be destroyed.",
                         "Singleton", FullTypeName(typeid(T)), "Singleton", FullTypeName(typeid(T)), found.size());
            for (std::size_t i = 1; i < found.size(); ++i) engine->Destroy(found[i]);
        }
        result = found.front();
    }
    _instance = engine::Ref<T>(result);
    return result;
}

template <class T> T* Singleton<T>::Existing() {
    if (Quitting()) return nullptr;
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (T* live = _instance.Get(); live && !live->IsPendingDestroy()) return live;
    engine::Engine* engine = engine::Engine::Current();
    return engine ? engine->FindComponent<T>() : nullptr;
}

} // namespace tambrell
