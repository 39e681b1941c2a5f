#pragma once
// One run of the game: reads the configuration, takes the data folder, opens
// the stored settings, sets up the platform stand-ins and the engine, registers
// the content and starts the splash scene; then runs frames and reports.
// The game binary and the test harness both run the game through it.

#include "core/Enum.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/AnalyticsService.h"
#include "engine/services/Device.h"
#include "engine/storage/DataFolderLock.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tambrell {

class Autoplay;
class PopupBase;
struct UserData;

struct RunOptions {
    bool Headless = false;
    std::optional<double> Seconds;
    std::optional<long long> Frames;
    double Dt = 1.0 / 60.0;
    std::uint64_t Seed = 0;
    std::string DataDir;
    std::vector<std::string> ConfigFiles;
    bool Television = false;
    std::string ReportFile;
    std::string ScreenshotFile;
    /// Development aids: a shared popup shown over the game scene, and the
    /// language forced for the run ("English", "Indonesian").
    std::string ShowPopup;
    std::string Language;
    /// Development aid: the run plays from this stage (the player's
    /// CurrentStage is set to it before the first stage is set up); 0 keeps
    /// the player's own.
    int StartStage = 0;
    /// Development aid: the game scene carries the developer panels.
    bool DevPanels = false;
    /// Window size in pixels (also the screen size of a headless run); 0: the
    /// default (portrait 540x960, television 960x540).
    int WindowWidth = 0;
    int WindowHeight = 0;
    /// The bot plays the table (devtools/Autoplay) at this skill, 0..1.
    bool Autoplay = false;
    float AutoplaySkill = 0.7f;
    /// The test harness puts scripted stand-ins here; empty: the desktop ones.
    std::shared_ptr<engine::DeviceService> Device;
    std::shared_ptr<engine::AnalyticsService> Analytics;
    std::shared_ptr<engine::GameServices> Games;
    std::shared_ptr<engine::AdsService> Ads;
    /// Makes the HTTP client on the run's main-thread queue; empty: libcurl.
    std::function<std::shared_ptr<engine::HttpClient>(engine::MainThreadQueue&)> MakeHttp;
};

/// Start-up could not go on; the message is the one line to show.
class StartupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A configuration file that cannot be used: the player's input was wrong,
/// like a bad flag (the run exits 2, not 1).
class ConfigurationError : public StartupError {
public:
    using StartupError::StartupError;
};

class GameRun {
public:
    explicit GameRun(RunOptions options);
    ~GameRun();

    /// Everything up to the first frame. Throws StartupError.
    void Start();
    void Frame();
    /// True once the run's --seconds/--frames are used up or the game quit.
    bool Finished() const;
    /// Frames until Finished; then writes the report and the screenshot.
    /// Returns the process exit code.
    int RunToEnd();

    nlohmann::json Report() const;
    bool WriteReport() const;

    engine::Engine& Engine() { return *_engine; }
    const RunOptions& Options() const { return _options; }
    const std::filesystem::path& DataDir() const { return _dataDir; }
    /// Game time at which the game scene became active; negative before.
    double BootSeconds() const { return _bootSeconds; }

    /// The default data folder: $XDG_DATA_HOME/tambrell or ~/.local/share/tambrell.
    static std::filesystem::path DefaultDataDir();
    /// The folder a run with these options uses (--data-dir, else the
    /// configuration's "dataDir", else the default). Throws StartupError.
    static std::filesystem::path ResolveDataDir(const RunOptions& options);

private:
    static void Wardrobe(const UserData& user, int& owned, nlohmann::json& used);

    RunOptions _options;
    std::filesystem::path _dataDir;
    std::unique_ptr<engine::DataFolderLock> _lock;
    std::unique_ptr<engine::Engine> _engine;
    double _bootSeconds = -1;
    engine::Ref<PopupBase> _shownPopup;
    engine::Ref<Autoplay> _bot;
    long long _frames = 0;
    /// The game screen's state at the last frame it was up.
    std::string _lastScreen = "loading";
    /// The record's items owned and worn at the last frame it was there.
    int _lastItemsOwned = 0;
    nlohmann::json _lastItemsUsed = nlohmann::json::object();
    /// What _lastItemsUsed names.
    std::vector<std::pair<ItemType, ItemId>> _lastWorn;
    int _errorsAtStart = 0;
    bool _television = false;
};

} // namespace tambrell
