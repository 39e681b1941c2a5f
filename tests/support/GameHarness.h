#pragma once
// Boots the real game headless for tests: a fixed frame time, a seed, a
// temporary data folder (kept across Restart, removed at the end) and the
// scripted platform stand-ins. Offers running frames, seconds or until a
// condition, key presses, clicks on UI elements found by path, and access to
// what the stand-ins were asked to do.

#include "app/lib/GameRun.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/net/ScriptedHttpClient.h"
#include "engine/services/AdsService.h"
#include "engine/services/AnalyticsService.h"
#include "engine/services/Device.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tambrell::test {

struct HarnessOptions {
    double Dt = 1.0 / 60.0;
    std::uint64_t Seed = 1;
    std::vector<std::string> ConfigFiles;
    /// Empty: a fresh temporary folder.
    std::filesystem::path DataDir;
    /// The real HTTP client and the configured local game services instead of
    /// the scripted ones (tests against a running development server).
    bool RealServices = false;
    /// Fills in the answers of each run's scripted HTTP client when it is made
    /// (before the first frame); unset, every address is unreachable.
    std::function<void(engine::ScriptedHttpClient&)> ScriptHttp;
    /// Plays the sign-in's prompts as a player would: after every frame, an
    /// info popup that has finished opening is closed and the consent question
    /// is answered with ConsentAnswer. Popup tests turn it off to drive the
    /// popups themselves.
    bool PlayPrompts = true;
    bool ConsentAnswer = true;
    /// The ads back end the configuration names (simulated, off, fail)
    /// instead of the scripted one.
    bool ConfiguredAds = false;
    /// RunUntilMenu passes a first start's tutorial cards as a keyboard
    /// player would (right arrow to the last card, Return on its close
    /// control). Tutorial tests turn it off to drive the cards themselves.
    bool PlayTutorial = true;
    /// The game scene carries the developer panels (`--dev`).
    bool DevPanels = false;
};

class GameHarness {
public:
    explicit GameHarness(HarnessOptions options = {});
    ~GameHarness();

    /// Starts the run (throws StartupError). Called by the constructor's user.
    void Boot();
    /// Ends the run and boots again on the same data folder.
    void Restart();
    void Stop();

    void RunFrames(int n);
    void RunSeconds(double gameSeconds);
    /// Frames until `condition` holds; false after `timeoutSeconds` of game time.
    bool RunUntil(const std::function<bool()>& condition, double timeoutSeconds = 30);
    /// Runs until the game scene is active (false on time-out).
    bool BootToGame(double timeoutSeconds = 30);
    /// Runs until the game screen has finished its sign-in (its records are
    /// loaded); with PlayPrompts the sign-in's popups are answered meanwhile.
    bool RunUntilSignedIn(double timeoutSeconds = 30);

    /// The game screen's state ("loading", "menu", "playing", ...).
    std::string Screen() const;
    /// Runs until the main menu shows with no popup in the way; with
    /// PlayTutorial, a first start's cards are passed on the way.
    bool RunUntilMenu(double timeoutSeconds = 30);
    /// With the tutorial cards shown: right arrow to the last card, then
    /// Return once the close control has the focus. False when the cards do
    /// not close within the time-out.
    bool PassTutorial(double timeoutSeconds = 10);
    /// From the main menu, clicks Play and runs until the HUD shows.
    bool PlayFromMenu(double timeoutSeconds = 30);

    static constexpr const char* MENU_PATH = "GameScreen/MenuUI";

    /// Presses and releases a key over two frames.
    void PressKey(engine::Key key);
    /// Presses and releases at a screen point (pixels, origin lower left).
    void ClickAt(engine::Vec2 point);
    /// Clicks the centre of the image of the object at `path`; false when it
    /// is not found or has no image.
    bool Click(const std::string& path);

    engine::SceneObject* Find(const std::string& path) const;
    std::string SceneName() const;
    engine::Engine& Engine() { return _run->Engine(); }
    GameRun& Run() { return *_run; }
    engine::ScriptedDevice& Device() { return *_device; }
    engine::ScriptedAnalyticsService& Analytics() { return *_analytics; }
    engine::ScriptedGameServices& Games() { return *_games; }
    /// The scripted ads back end (kept across Restart; unused with RealServices).
    engine::ScriptedAdsService& Ads() { return *_ads; }
    /// The scripted HTTP client of the current run (after Boot).
    engine::ScriptedHttpClient& Http() { return *_http; }
    const std::filesystem::path& DataDir() const { return _dataDir; }
    /// What PlayPrompts answered, in order: "Info:<key text>" or "Consent".
    const std::vector<std::string>& PromptsPlayed() const { return _promptsPlayed; }
    /// Turns PlayPrompts on or off from the next frame on (a test that lets
    /// the sign-in be played and then drives the popups itself).
    void SetPlayPrompts(bool on) { _options.PlayPrompts = on; }

private:
    void Frame();
    void PlayOpenPrompts();

    HarnessOptions _options;
    std::filesystem::path _dataDir;
    bool _ownsDataDir = false;
    std::shared_ptr<engine::ScriptedDevice> _device;
    std::shared_ptr<engine::ScriptedAnalyticsService> _analytics;
    std::shared_ptr<engine::ScriptedGameServices> _games;
    std::shared_ptr<engine::ScriptedAdsService> _ads;
    std::shared_ptr<engine::ScriptedHttpClient> _http;
    std::unique_ptr<GameRun> _run;
    std::vector<std::string> _promptsPlayed;
};

} // namespace tambrell::test
