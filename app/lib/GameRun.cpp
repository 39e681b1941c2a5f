#include "app/lib/GameRun.h"

#include "app/lib/WindowMemory.h"

#include "content/Content.h"
#include "core/Const.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "meta/AdsManager.h"
#include "meta/GachaPrize.h"
#include "meta/BonusPrizeSettings.h"
#include "meta/PopupGameOver.h"
#include "popups/PopupManager.h"
#include "core/Settings.h"
#include "core/Singleton.h"
#include "data/AnalyticsData.h"
#include "data/PlayerPrefManager.h"
#include "devtools/Autoplay.h"
#include "devtools/DevFlags.h"
#include "devtools/FrameStatsOverlay.h"
#include "gameplay/StageSettings.h"
#include "screens/GameScreen.h"
#include "popups/PopupBase.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/DataPaths.h"
#include "engine/core/StopSignal.h"
#include "engine/net/CurlHttpClient.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace tambrell {
namespace {

/// The first window's height at most, as a share of the display's usable height.
constexpr float FIRST_WINDOW_HEIGHT_SHARE = 0.9f;

/// Portrait and television windows are remembered apart.
const char* WindowShape(bool television) { return television ? "television" : "portrait"; }

} // namespace

GameRun::GameRun(RunOptions options) : _options(std::move(options)) {}

GameRun::~GameRun() {
    // The engine (and its components) go before the store and the lock they use.
    if (_engine) AnalyticsData::Bind(nullptr);
    _engine.reset();
    _lock.reset();
}

std::filesystem::path GameRun::DefaultDataDir() {
    if (auto home = engine::DataPaths::DataHome(); !home.empty()) return home / "tambrell";
    return std::filesystem::current_path() / "tambrell-data";
}

std::filesystem::path GameRun::ResolveDataDir(const RunOptions& options) {
    if (!options.DataDir.empty()) return options.DataDir;
    Settings settings;
    try {
        settings.LayerShipped();
        for (auto& f : options.ConfigFiles) settings.Layer(f);
    } catch (const SettingsError& e) {
        throw ConfigurationError(e.what());
    }
    return settings.Text("dataDir").empty() ? DefaultDataDir() : std::filesystem::path(settings.Text("dataDir"));
}

void GameRun::Start() {
    Settings settings;
    try {
        settings.LayerShipped();
        for (auto& f : _options.ConfigFiles) settings.Layer(f);
        if (settings.Text("GAME_SECRET").empty())
            throw SettingsError("key \"GAME_SECRET\": expected the local store's pass phrase, got an empty text");
        if (settings.Integer("maxReplyBytes") < 1)
            throw SettingsError("key \"maxReplyBytes\": expected a positive number of bytes, got " +
                                std::to_string(settings.Integer("maxReplyBytes")));
    } catch (const SettingsError& e) {
        throw ConfigurationError(e.what());
    }
    Const::Apply(settings);

    _dataDir = !_options.DataDir.empty()                ? std::filesystem::path(_options.DataDir)
               : !settings.Text("dataDir").empty() ? std::filesystem::path(settings.Text("dataDir"))
                                                        : DefaultDataDir();
    auto lock = engine::DataFolderLock::Acquire(_dataDir);
    if (!lock.Lock) throw StartupError(lock.Error);
    _lock = std::move(lock.Lock);

    auto store = std::make_shared<engine::SettingsStore>(_dataDir);
    auto opened = store->Open();
    if (!opened.Message.empty()) {
        if (opened.What == engine::SettingsStore::OpenReport::Outcome::Quarantined ||
            opened.What == engine::SettingsStore::OpenReport::Outcome::Failed)
            engine::Log::Error("{}", opened.Message);
        else engine::Log::Warning("{}", opened.Message);
    }

    engine::EngineConfig config;
    config.Headless = _options.Headless;
    config.FixedFrameTime = _options.Dt;
    config.Seed = _options.Seed;
    config.AssetRoot = engine::DataPaths::Assets();
    engine::Log::Debug("shipped data from {}", engine::DataPaths::Shipped().string());
    bool tv = _options.Television || settings.Bool("television");
    _television = tv;
    config.Television = tv;
    if (tv) {
        config.WindowWidth = 960;
        config.WindowHeight = 540;
    }
    if (_options.WindowWidth > 0 && _options.WindowHeight > 0) {
        config.WindowWidth = _options.WindowWidth;
        config.WindowHeight = _options.WindowHeight;
    } else if (!_options.Headless) {
        // The first window fits the screen; later ones open where the last
        // one was left, within the screen.
        config.Placement.FitHeightShare = FIRST_WINDOW_HEIGHT_SHARE;
        if (auto kept = WindowMemory::Load(_dataDir, WindowShape(tv))) {
            config.WindowWidth = kept->Width;
            config.WindowHeight = kept->Height;
            config.Placement = {kept->X, kept->Y, 1.0f};
        }
    }
    SingletonBase::ResetForNewRun();
    DevFlags::SetStartStage(_options.StartStage);
    DevFlags::SetDevPanels(_options.DevPanels);
    engine::Log::SetDiagnosticsEnabled(true);
    _errorsAtStart = static_cast<int>(engine::Log::ErrorCount());
    try {
        _engine = std::make_unique<engine::Engine>(config);
    } catch (const std::exception& e) {
        throw StartupError(e.what());
    }
    auto& platform = _engine->GetPlatform();
    platform.DataDir = _dataDir;
    platform.Storage = store;
    if (_options.Device) {
        platform.Device = _options.Device;
    } else {
        auto* engine = _engine.get();
        platform.Device = std::make_shared<engine::DesktopDevice>(tv, settings.Text("gameServices") == "local",
                                                                  [engine](int) { engine->RequestQuit(); });
    }
    if (_options.Games) platform.Games = _options.Games;
    else if (settings.Text("gameServices") == "local")
        platform.Games = std::make_shared<engine::LocalGameServices>(_engine->MainThread(), settings.Text("gameServicesProfile"),
                                                                     settings.Text("gameServicesTokenKey"), _dataDir);
    else platform.Games = std::make_shared<engine::NoGameServices>();
    platform.Analytics = _options.Analytics ? _options.Analytics
                                            : std::make_shared<engine::DesktopAnalyticsService>(_dataDir);
    if (_options.Ads) platform.Ads = _options.Ads;
    else if (settings.Text("ads") == "simulated") {
        auto* engine = _engine.get();
        platform.Ads = std::make_shared<engine::SimulatedAdsService>(
            _engine->MainThread(), [engine] { return engine->GetTime().UnscaledTime(); },
            std::string(Const::ADS_INTERSTITIAL), std::string(Const::ADS_REWARDED_VIDEO));
    } else if (settings.Text("ads") == "fail") platform.Ads = std::make_shared<engine::FailingAdsService>(_engine->MainThread());
    AnalyticsData::Bind(platform.Analytics.get());
    AnalyticsData::InitBeforeSceneLoad();
    platform.Http = _options.MakeHttp ? _options.MakeHttp(_engine->MainThread())
                                      : std::make_shared<engine::CurlHttpClient>(
                                            _engine->MainThread(),
                                            engine::HttpClientSettings{settings.Text("caFile"), "Tambrell",
                                                                       static_cast<std::size_t>(settings.Integer("maxReplyBytes"))});
    if (!_options.Headless) {
        try {
            _engine->OpenWindow();
        } catch (const engine::NoDisplayError& e) {
            throw StartupError("there is no display to show a window on: " + std::string(e.what()) +
                               "; run with --headless to play without a window");
        } catch (const std::exception& e) {
            throw StartupError(e.what());
        }
        if (!_options.ScreenshotFile.empty()) _engine->GetRenderer()->SetCaptureFrames(true);
    }
    // Sound assets decode into clips from here on; the device opens once per
    // process and later runs reuse it.
    engine::AudioDevice::Attach(*_engine);
    content::Register(*_engine);
    FrameStatsOverlay::Attach(*_engine);
    _engine->LoadScene(0);
}

void GameRun::Frame() {
    _engine->RunFrame();
    ++_frames;
    bool inGame = _engine->ActiveScene() && _engine->ActiveScene()->BuildIndex() == 1;
    if (_bootSeconds < 0 && inGame) {
        _bootSeconds = _engine->GetTime().GameTime();
        _engine->GetFrameStats().Reset(); // the report's frame times are those after the boot
    }
    // A quit tears the scene down within the frame; the report still says
    // where the player left the game.
    if (auto* screen = inGame ? GameScreen::Current() : nullptr) _lastScreen = screen->ScreenState();
    // So does the player's record (a quit from the menu takes it along).
    // Names are put together only when what is worn changes: every frame,
    // that was a hundredth of a fast-forwarded frame.
    if (auto* self = DataSelf::Existing(); self && self->User()) {
        const UserData& user = *self->User();
        _lastItemsOwned = GachaPrize::CountOwned(user);
        auto same = [](const auto& a, const auto& b) { return a.first == b.first && a.second == b.second; };
        if (!std::equal(user.ItemUsed.begin(), user.ItemUsed.end(), _lastWorn.begin(), _lastWorn.end(), same)) {
            Wardrobe(user, _lastItemsOwned, _lastItemsUsed);
            _lastWorn.assign(user.ItemUsed.begin(), user.ItemUsed.end());
        }
    }
    if (!_options.Language.empty()) DevFlags::ApplyLanguage(_options.Language);
    // Attach searches the scene's components: only until the bot is there.
    if (_options.Autoplay && inGame && !_bot) _bot = engine::Ref<Autoplay>(Autoplay::Attach(*_engine, _options.AutoplaySkill));
    if (!_options.ShowPopup.empty() && inGame) {
        if (!_shownPopup) _shownPopup = engine::Ref<PopupBase>(DevFlags::ShowPopup(_options.ShowPopup));
        else DevFlags::KeepOnTop(_shownPopup.Get());
    }
}

bool GameRun::Finished() const {
    if (_engine->QuitRequested() || _engine->HasQuit() || engine::StopSignal::Received()) return true;
    if (_options.Frames && _frames >= *_options.Frames) return true;
    if (_options.Seconds) {
        if (_options.Headless) {
            // Whole frames of the fixed frame time: 8 s at 0.05 s is 160 frames.
            auto frames = static_cast<long long>(std::llround(*_options.Seconds / _options.Dt));
            return _frames >= std::max(1LL, frames);
        }
        return _engine->GetTime().UnscaledTime() >= *_options.Seconds;
    }
    return false;
}

int GameRun::RunToEnd() {
    while (!Finished()) Frame();
    int code = 0;
    if (!_options.ScreenshotFile.empty() && _engine->GetRenderer()) {
        if (!_engine->GetRenderer()->SaveScreenshot(_options.ScreenshotFile)) code = 1;
    }
    // The retry of a save that failed, and the last chance for one that was
    // never flushed: progress left in memory now is lost.
    auto* prefs = Manager::Existing() ? Manager::Existing()->PlayerPref : nullptr;
    bool saved = !prefs || prefs->SaveBeforeExit();
    if (!saved) code = 1;
    auto report = Report(); // before teardown: the active scene is still there
    // A size asked for on the command line is a one-off, not the player's.
    if (auto* window = _engine->GetWindow(); window && !(_options.WindowWidth > 0 && _options.WindowHeight > 0))
        WindowMemory::Save(_dataDir, WindowShape(_television), window->Geometry());
    _engine->Shutdown();
    if (!_options.ReportFile.empty()) {
        std::ofstream out(_options.ReportFile);
        out << report.dump(2) << "\n";
        if (!out) {
            engine::Log::Error("cannot write the report {}", _options.ReportFile);
            code = 1;
        }
    }
    return code;
}

void GameRun::Wardrobe(const UserData& user, int& owned, nlohmann::json& used) {
    owned = GachaPrize::CountOwned(user);
    used = nlohmann::json::object();
    for (const auto& [type, id] : user.ItemUsed) used[std::string(Enum::Name(type))] = std::string(Enum::Name(id));
}

nlohmann::json GameRun::Report() const {
    nlohmann::json r;
    auto* scene = _engine->ActiveScene();
    r["scene"] = scene ? scene->Name() : std::string();
    r["frames"] = _frames;
    r["gameTime"] = _engine->GetTime().GameTime();
    r["realTime"] = _engine->RealTimeSinceStartup();
    r["bootSeconds"] = _bootSeconds;
    r["errors"] = static_cast<long long>(engine::Log::ErrorCount()) - _errorsAtStart;
    r["seed"] = _options.Seed;
    auto& http = _engine->GetPlatform().Http;
    r["requestsSent"] = http ? http->RequestsSent() : 0;
    auto* manager = Manager::Existing();
    r["saveErrors"] = manager && manager->PlayerPref ? manager->PlayerPref->SaveErrors() : 0;
    r["headless"] = _options.Headless;
    auto frames = _engine->GetFrameStats().Summarize();
    r["frameMs"] = {{"median", frames.MedianMs}, {"p95", frames.P95Ms}, {"p99", frames.P99Ms}, {"frames", frames.Frames}};
    // The table's state; zeros while the game scene is not up.
    int stage = 0, turn = 0, target = 0, won = 0, lost = 0, escaped = 0, stuck = 0;
    double score = 0;
    auto* screen = scene && scene->BuildIndex() == 1 ? GameScreen::Current() : nullptr;
    if (screen) {
        won = screen->StagesWon();
        lost = screen->StagesLost();
        if (auto* rules = screen->StageSettings.Get()) {
            stage = static_cast<int>(rules->_stageNow);
            turn = static_cast<int>(rules->_turnNow);
            score = rules->_scoreNow;
            target = rules->Stage.MaxScore;
            escaped = rules->BallsEscaped;
            stuck = rules->StuckTurns;
        }
    }
    r["stage"] = stage;
    r["turn"] = turn;
    r["score"] = static_cast<long long>(score);
    r["targetScore"] = target;
    r["screen"] = screen ? screen->ScreenState() : _lastScreen;
    auto popups = nlohmann::json::array();
    for (auto* popup : PopupBase::PopupStack()) popups.push_back(popup->Owner().Name());
    r["popups"] = popups;
    // The wardrobe: items owned, and what each kind of item wears; as last
    // seen once the record has gone with a quit.
    int owned = _lastItemsOwned;
    nlohmann::json used = _lastItemsUsed;
    if (auto* self = DataSelf::Existing(); self && self->User()) Wardrobe(*self->User(), owned, used);
    r["itemsOwned"] = owned;
    r["itemsUsed"] = used;
    r["stagesWon"] = won;
    r["stagesLost"] = lost;
    r["ballsEscaped"] = escaped;
    r["stuckTurns"] = stuck;
    // The end of stages: dollars the game-over and bonus popups credited in
    // this run, bonus games dealt, revives granted, and advertisements by
    // kind and outcome.
    long long dollars = 0;
    int bonusGames = 0, revives = 0;
    nlohmann::json adsShown = nlohmann::json::object();
    if (auto* manager = Manager::Existing()) {
        if (auto* popups = manager->Popup) {
            if (auto* over = popups->GameOver()) {
                dollars += over->DollarsCredited();
                revives = over->Revives();
            }
            if (auto* bonus = popups->Bonus()) {
                dollars += bonus->DollarsPaid();
                bonusGames = bonus->GamesDealt();
            }
        }
        if (manager->Ads)
            for (auto& [kind, outcomes] : manager->Ads->Shown())
                for (auto& [outcome, count] : outcomes) adsShown[kind][outcome] = count;
    }
    r["dollars"] = dollars;
    r["bonusGames"] = bonusGames;
    r["revives"] = revives;
    r["adsShown"] = adsShown;
    return r;
}

} // namespace tambrell
