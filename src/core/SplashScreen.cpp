#include "core/SplashScreen.h"

#include "core/AddressableManager.h"
#include "core/Extension.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/DataStatic.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Label.h"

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
    // the one that loads the assets a message would be made of.
    auto& panel = Owner().CreateChild("BootFailure");
    auto& shade = panel.AddComponent<engine::Image>();
    shade.color = engine::Color(0, 0, 0, 0.75f);
    auto& box = panel.CreateChild("Box").AddComponent<engine::Image>();
    box.color = engine::Color::Hex(0x2B2D42);
    box.shape = engine::Image::Shape::Rounded;
    box.anchorMin = {0.08f, 0.35f};
    box.anchorMax = {0.92f, 0.65f};
    auto& text = panel.CreateChild("Message").AddComponent<engine::Label>();
    text.text = _failureText;
    text.lineHeight = 0.026f;
    text.anchorMin = {0.12f, 0.46f};
    text.anchorMax = {0.88f, 0.62f};
    auto makeButton = [&](const char* name, const char* label, float x0, float x1, engine::Color c) {
        auto& o = panel.CreateChild(name);
        auto& img = o.AddComponent<engine::Image>();
        img.color = c;
        img.shape = engine::Image::Shape::Rounded;
        img.cornerRadius = 0.3f;
        img.anchorMin = {x0, 0.38f};
        img.anchorMax = {x1, 0.44f};
        auto& l = o.CreateChild("Text").AddComponent<engine::Label>();
        l.text = label;
        l.anchorMin = img.anchorMin;
        l.anchorMax = img.anchorMax;
        return engine::Ref<engine::Image>(&img);
    };
    _retryButton = makeButton("Retry", "Retry", 0.14f, 0.48f, engine::Color::Hex(0x2A9D8F));
    _quitButton = makeButton("Quit", "Quit", 0.52f, 0.86f, engine::Color::Hex(0xE76F51));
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
    if (input.GetMouseButtonUp(0)) {
        auto p = input.MousePosition();
        float w = static_cast<float>(GetEngine().ScreenWidth()), h = static_cast<float>(GetEngine().ScreenHeight());
        if (auto* r = _retryButton.Get(); r && r->PixelRect(w, h).Contains(p)) Retry();
        else if (auto* q = _quitButton.Get(); q && q->PixelRect(w, h).Contains(p)) Quit();
    }
}

} // namespace tambrell
