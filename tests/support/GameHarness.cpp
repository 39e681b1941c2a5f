#include "GameHarness.h"

#include "core/Manager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "popups/PopupConsent.h"
#include "popups/PopupInfo.h"
#include "popups/PopupManager.h"
#include "screens/GameScreen.h"
#include "tutorial/TutorialUI.h"
#include "ui/DragSnapper.h"
#include "ui/MenuSelector.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace tambrell::test {

GameHarness::GameHarness(HarnessOptions options) : _options(std::move(options)) {
    if (_options.DataDir.empty()) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tambrell-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary data folder");
        _dataDir = tmpl;
        _ownsDataDir = true;
    } else {
        _dataDir = _options.DataDir;
    }
    _device = std::make_shared<engine::ScriptedDevice>();
    // A desktop: a keyboard is always there.
    _device->NavigationKeys = true;
    _analytics = std::make_shared<engine::ScriptedAnalyticsService>();
    _games = std::make_shared<engine::ScriptedGameServices>();
    _ads = std::make_shared<engine::ScriptedAdsService>();
}

GameHarness::~GameHarness() {
    Stop();
    if (_ownsDataDir) {
        std::error_code ec;
        std::filesystem::remove_all(_dataDir, ec);
    }
}

void GameHarness::Boot() {
    RunOptions o;
    o.Headless = true;
    o.Dt = _options.Dt;
    o.Seed = _options.Seed;
    o.DataDir = _dataDir.string();
    o.ConfigFiles = _options.ConfigFiles;
    o.DevPanels = _options.DevPanels;
    o.Device = _device;
    o.Analytics = _analytics;
    if (!_options.RealServices) o.Games = _games;
    if (!_options.RealServices && !_options.ConfiguredAds) o.Ads = _ads;
    if (!_options.RealServices) o.MakeHttp = [this](engine::MainThreadQueue& queue) {
        _http = std::make_shared<engine::ScriptedHttpClient>(queue);
        if (_options.ScriptHttp) _options.ScriptHttp(*_http);
        return std::static_pointer_cast<engine::HttpClient>(_http);
    };
    _run = std::make_unique<GameRun>(o);
    _run->Start();
}

void GameHarness::Stop() {
    if (!_run) return;
    _run->Engine().Shutdown();
    _run.reset();
    _http.reset();
}

void GameHarness::Restart() {
    Stop();
    Boot();
}

void GameHarness::RunFrames(int n) {
    for (int i = 0; i < n && !_run->Engine().HasQuit(); ++i) Frame();
}

void GameHarness::RunSeconds(double s) { RunFrames(static_cast<int>(s / _options.Dt + 0.5)); }

bool GameHarness::RunUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    int limit = static_cast<int>(timeoutSeconds / _options.Dt) + 1;
    for (int i = 0; i < limit; ++i) {
        if (condition()) return true;
        if (_run->Engine().HasQuit()) return false;
        Frame();
    }
    return condition();
}

bool GameHarness::BootToGame(double timeoutSeconds) {
    return RunUntil([&] { return SceneName() == "Game"; }, timeoutSeconds);
}

bool GameHarness::RunUntilSignedIn(double timeoutSeconds) {
    return RunUntil(
        [&] {
            auto* screen = _run->Engine().FindComponent<GameScreen>();
            return screen && screen->IsInitialize();
        },
        timeoutSeconds);
}

std::string GameHarness::Screen() const {
    auto* screen = GameScreen::Current();
    return screen ? screen->ScreenState() : std::string("loading");
}

bool GameHarness::RunUntilMenu(double timeoutSeconds) {
    return RunUntil(
        [&] {
            if (_options.PlayTutorial && Screen() == "tutorial" && PopupBase::PopupStack().empty()) PassTutorial();
            auto* menu = Find(MENU_PATH);
            return Screen() == "menu" && menu && menu->ActiveInHierarchy() && PopupBase::PopupStack().empty() &&
                   !PopupBase::AlredyTriggerClose();
        },
        timeoutSeconds);
}

bool GameHarness::PassTutorial(double timeoutSeconds) {
    auto* screen = GameScreen::Current();
    auto* cards = screen && screen->TutorialUI ? screen->TutorialUI->GetComponent<TutorialUI>() : nullptr;
    if (!cards) return false;
    auto* close = screen->TutorialUI->Find("Trigger/CloseButton");
    auto* closeFocus = close ? close->GetComponent<MenuSelector>() : nullptr;
    const int last = cards->CardCount() - 1;
    return RunUntil(
        [&] {
            if (Screen() != "tutorial") return true;
            if (cards->Index() < last) {
                if (!cards->Snapper || !cards->Snapper->IsSnapping()) PressKey(engine::Key::Right);
            } else if (closeFocus && closeFocus->IsSelectActive()) {
                PressKey(engine::Key::Return);
            }
            return Screen() != "tutorial";
        },
        timeoutSeconds);
}

bool GameHarness::PlayFromMenu(double timeoutSeconds) {
    if (!RunUntilMenu(timeoutSeconds) || !Click(std::string(MENU_PATH) + "/MainMenuSelector/PlayButton")) return false;
    // Playing once the camera has reached the table and the HUD shows.
    return RunUntil(
        [&] {
            auto* hud = Find("GameScreen/MainGameUI");
            return Screen() == "playing" && hud && hud->ActiveInHierarchy();
        },
        timeoutSeconds);
}

void GameHarness::PressKey(engine::Key key) {
    auto& input = _run->Engine().GetInput();
    input.KeyDown(key);
    Frame();
    input.KeyUp(key);
    Frame();
}

void GameHarness::ClickAt(engine::Vec2 p) {
    auto& input = _run->Engine().GetInput();
    input.PointerDown(p);
    Frame();
    input.PointerUp(p);
    Frame();
}

bool GameHarness::Click(const std::string& path) {
    auto* o = Find(path);
    if (!o || !o->ActiveInHierarchy()) return false;
    auto* img = o->GetComponent<engine::Image>();
    if (!img) return false;
    // Pressed and released at the image's centre, through the event system:
    // whatever lies on top there (a popup's shade) takes the click instead.
    auto& e = _run->Engine();
    auto r = img->PixelRect(static_cast<float>(e.ScreenWidth()), static_cast<float>(e.ScreenHeight()));
    ClickAt(r.Center());
    return true;
}

void GameHarness::Frame() {
    _run->Frame();
    if (_options.PlayPrompts) PlayOpenPrompts();
}

void GameHarness::PlayOpenPrompts() {
    auto* manager = Manager::GetInstance();
    auto* canvas = manager && manager->Popup ? manager->Popup->Canvas() : nullptr;
    if (!canvas || PopupBase::AlredyTriggerClose()) return;
    auto stack = PopupBase::PopupStack();
    if (stack.empty()) return;
    if (auto* info = dynamic_cast<PopupInfo*>(stack.back())) {
        std::string key = info->TitleText ? info->TitleText->Key : std::string();
        const std::string prefix = "PopupTitle/";
        if (key.rfind(prefix, 0) == 0) key.erase(0, prefix.size());
        _promptsPlayed.push_back("Info:" + key);
        if (info->CloseButton) info->CloseButton->Press();
    } else if (auto* consent = dynamic_cast<PopupConsent*>(stack.back())) {
        _promptsPlayed.push_back("Consent");
        consent->SetConsent(_options.ConsentAnswer);
        consent->Close();
    }
}

engine::SceneObject* GameHarness::Find(const std::string& path) const { return _run->Engine().FindObject(path); }

std::string GameHarness::SceneName() const {
    auto* s = _run->Engine().ActiveScene();
    return s ? s->Name() : std::string();
}

} // namespace tambrell::test
