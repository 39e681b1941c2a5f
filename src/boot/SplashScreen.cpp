#include "boot/SplashScreen.h"

#include "core/AddressableManager.h"
#include "core/Extension.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/DataStatic.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiBuilder.h"

namespace tambrell {

const std::vector<std::string>& SplashScreen::StepNames() {
    static const std::vector<std::string> names = {"Manager.LoadAssetsAsync", "DataSelf.InitializeAsync",
                                                   "DataStatic.InitializeAsync"};
    return names;
}

void SplashScreen::OnCreate() {
    if (auto* b = Background.Get()) Extension::SetAlpha(*b, 0);
    if (auto* l = Logo.Get()) Extension::SetAlpha(*l, 0);
}

void SplashScreen::OnStart() {
    if (auto* viewer = LogViewer.Get()) viewer->SetActive(false);
    StartRoutine(SplashRoutine());
    BootChainAsync();
}

engine::Task<void> SplashScreen::BootChainAsync() {
    engine::Ref<SplashScreen> self(this);
    _chainRunning = true;
    while (_nextStep < static_cast<int>(StepNames().size())) {
        int step = _nextStep;
        std::string failure;
        try {
            bool ok = false;
            switch (step) {
            case 0: ok = co_await Manager::GetInstance()->LoadAssetsAsync(); break;
            case 1: ok = co_await DataSelf::GetInstance()->InitializeAsync(); break;
            case 2: ok = co_await DataStatic::GetInstance()->InitializeAsync(); break;
            }
            if (!ok) failure = "the step reported failure";
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (!self) co_return; // the splash went away (quit) meanwhile
        if (!failure.empty()) {
            auto* manager = Manager::GetInstance();
            auto keys = manager ? manager->Addressable->FailedKeys() : std::vector<std::string>{};
            ShowFailure(StepNames()[step], failure, keys);
            _chainRunning = false;
            co_return;
        }
        _nextStep = step + 1;
    }
    _chainRunning = false;
    _isDone = true;
}

engine::Routine SplashScreen::SplashRoutine() {
    auto& time = GetEngine().GetTime();
    auto* background = Background.Get();
    auto* logo = Logo.Get();
    auto alpha = [](engine::Image* i) { return i ? i->color.a : 1.0f; };
    auto modify = [](engine::Image* i, float change) {
        if (i) Extension::ModifyAlpha(*i, change);
    };
    while (alpha(background) < 1) {
        modify(background, static_cast<float>(time.DeltaTime() / BackgroundFadeInDuration));
        co_await engine::NextFrame{};
    }
    while (alpha(logo) < 1) {
        modify(logo, static_cast<float>(time.DeltaTime() / LogoFadeInDuration));
        co_await engine::NextFrame{};
    }
    co_await engine::WaitSeconds{ShowDuration};
    while (!_isDone) co_await engine::NextFrame{};
    while (alpha(background) > 0 && alpha(logo) > 0) {
        float change = static_cast<float>(time.DeltaTime() / FadeOutDuration);
        modify(background, -change);
        modify(logo, -change);
        co_await engine::NextFrame{};
    }
    engine::Log::Info("boot finished after {:.3f} s of game time; loading the game scene", time.GameTime());
    GetEngine().LoadScene(1);
}

void SplashScreen::ShowFailure(const std::string& step, const std::string& reason,
                               const std::vector<std::string>& keys) {
    std::string keyList;
    for (auto& k : keys) keyList += (keyList.empty() ? "" : ", ") + k;
    engine::Log::Error("boot step {} failed: {}{}", step, reason,
                       keyList.empty() ? std::string() : " (asset keys that gave nothing: " + keyList + ")");
    _failed = true;
    _failureText = "The game could not load its data.\n" +
                   (keyList.empty() ? reason : "Missing: " + keyList) + "\nRetry (Enter) or Quit (Esc)";

    // Built here, from nothing but the engine, because the failed step may be
    // the one that loads the assets a message would be made of. The shade
    // takes the pointer, so nothing of the splash beneath reacts.
    auto& panel = Owner().CreateChild("BootFailure");
    panel.AddComponent<engine::RectTransform>();
    panel.AddComponent<engine::Image>().color = engine::Color(0, 0, 0, 0.75f);
    auto root = engine::ui::Build(panel);
    root.Panel("Box").Anchors({0.08f, 0.35f}, {0.92f, 0.65f}).Color(engine::Color::Hex(0x2B2D42)).Rounded(0.15f);
    root.Text("Message", _failureText).Anchors({0.12f, 0.46f}, {0.88f, 0.62f}).LineHeight(0.026f);
    auto makeButton = [&](const char* name, float x0, float x1, engine::Color c, void (SplashScreen::*action)()) {
        auto b = root.Button(name, name).Anchors({x0, 0.38f}, {x1, 0.44f}).Color(c);
        engine::Ref<SplashScreen> self(this);
        b.GetButton()->OnClick.AddListener([self, action] {
            if (auto* s = self.Get()) (s->*action)();
        });
        return engine::Ref<engine::Button>(b.GetButton());
    };
    _retryButton = makeButton("Retry", 0.14f, 0.48f, engine::Color::Hex(0x2A9D8F), &SplashScreen::Retry);
    _quitButton = makeButton("Quit", 0.52f, 0.86f, engine::Color::Hex(0xE76F51), &SplashScreen::Quit);
    _failurePanel = engine::Ref<engine::SceneObject>(&panel);
}

void SplashScreen::HideFailure() {
    if (auto* p = _failurePanel.Get()) GetEngine().Destroy(p);
    _failurePanel.Reset();
    _failed = false;
    _failureText.clear();
}

void SplashScreen::Retry() {
    if (!_failed || _chainRunning) return;
    engine::Log::Info("retrying the boot from step {}", StepNames()[_nextStep]);
    if (auto* manager = Manager::GetInstance()) manager->Addressable->ClearFailedKeys();
    HideFailure();
    BootChainAsync();
}

void SplashScreen::Quit() {
    engine::Log::Info("quitting from the boot failure message");
    auto& device = GetEngine().GetPlatform().Device;
    if (device) device->ExitProcess(0);
    else GetEngine().RequestQuit();
}

void SplashScreen::OnUpdate() {
    if (!_failed) return;
    auto& input = GetEngine().GetInput();
    if (input.GetKeyDown(engine::Key::Return) || input.GetKeyDown(engine::Key::PadConfirm) ||
        input.GetKeyDown(engine::Key::R)) {
        Retry();
        return;
    }
    if (input.GetKeyDown(engine::Key::Escape) || input.GetKeyDown(engine::Key::Q)) {
        Quit();
        return;
    }
}

} // namespace tambrell
