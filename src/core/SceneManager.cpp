#include "core/SceneManager.h"

#include "core/AddressableManager.h"
#include "core/AudioManager.h"
#include "core/Manager.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "core/Util.h"
#include "engine/core/Engine.h"

#include <stdexcept>

namespace tambrell {

SceneData SceneData::FromJson(const nlohmann::json& j, const std::string& file) {
    auto fail = [&](const std::string& what) { throw std::runtime_error(file + ": " + what); };
    if (!j.is_object()) fail("expected an object");
    SceneData d;
    if (j.contains("LoadingTimeMin")) {
        if (!j["LoadingTimeMin"].is_number()) fail("\"LoadingTimeMin\": expected a number");
        d.LoadingTimeMin = j["LoadingTimeMin"].get<float>();
    }
    if (j.contains("Data")) {
        if (!j["Data"].is_array()) fail("\"Data\": expected an array");
        int i = 0;
        for (auto& e : j["Data"]) {
            if (!e.is_object() || !e.contains("Scene") || !e["Scene"].is_number_integer() || !e.contains("ShowLoading") ||
                !e["ShowLoading"].is_boolean())
                fail("\"Data\" entry " + std::to_string(i) + ": expected {\"Scene\": integer, \"ShowLoading\": bool}");
            int scene = e["Scene"].get<int>();
            if (Enum::Name(static_cast<Enum::Scene>(scene)).empty())
                fail("\"Data\" entry " + std::to_string(i) + ": no scene " + std::to_string(scene));
            d.Data.push_back({static_cast<Enum::Scene>(scene), e["ShowLoading"].get<bool>()});
            ++i;
        }
    }
    for (auto& e : d.Data) d.Dictionary[e.Scene] = e.ShowLoading;
    return d;
}

void SceneManager::OnCreate() {
    auto* scene = GetEngine().ActiveScene();
    _currentScene = static_cast<Enum::Scene>(scene ? scene->BuildIndex() : 0);
}

engine::Task<bool> SceneManager::LoadAssetAsync(AddressableManager& addressable) {
    auto asset = co_await addressable.LoadAssetAsync<engine::JsonAsset>("SceneData");
    if (!asset) throw std::runtime_error("the scene settings asset \"SceneData\" is missing");
    _sceneData = std::make_shared<SceneData>(SceneData::FromJson(asset->Data, asset->Path));
    co_return true;
}

void SceneManager::ChangeScene(Enum::Scene nextScene, std::function<void()> callback) {
    if (!_sceneData) throw std::out_of_range("ChangeScene: the scene settings are not loaded yet");
    auto entry = _sceneData->Dictionary.find(nextScene);
    if (entry == _sceneData->Dictionary.end())
        throw std::out_of_range("ChangeScene: no entry for scene " + std::string(Enum::Name(nextScene)) +
                                " in the scene settings");
    _callback = std::move(callback);
    // A second change during a running one replaces the callback; the running
    // change goes on to its scene.
    if (_routine) return;
    _routine = StartRoutine(ChangeRoutine(nextScene, entry->second));
}

engine::Routine SceneManager::ChangeRoutine(Enum::Scene nextScene, bool showLoading) {
    auto& engine = GetEngine();
    // The music pauses for the change; the new scene's screen starts its own.
    try {
        if (auto* manager = Manager::GetInstance()) {
            auto& music = manager->Audio->GetAudioSource(Enum::Sound::MainBGM);
            if (music.IsPlaying()) music.Pause();
        }
    } catch (const std::exception& e) {
        engine::Log::Warning("scene change: the music channel is not known yet ({})", e.what());
    }
    if (showLoading)
        if (auto* loading = _loadingObject.Get()) loading->SetActive(true);
    co_await engine::NextFrame{};
    auto load = engine.LoadSceneAsync(static_cast<int>(nextScene));
    load->AllowActivation = false;
    while (true) {
        if (load->IsDone()) {
            _currentScene = nextScene;
            if (showLoading)
                if (auto* loading = _loadingObject.Get()) loading->SetActive(false);
            _routine = {};
            Util::ExecuteCallback(_callback);
            co_return;
        }
        _timer += static_cast<float>(engine.GetTime().DeltaTime());
        if (load->Progress() >= 0.9f && (_timer >= _sceneData->LoadingTimeMin || !showLoading)) {
            _timer = 0;
            load->AllowActivation = true;
        }
        co_await engine::NextFrame{};
    }
}

} // namespace tambrell
