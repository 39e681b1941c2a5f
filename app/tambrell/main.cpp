// tambrell: the game.
#include "app/lib/GameRun.h"
#include "devtools/DevFlags.h"
#include "engine/core/Log.h"
#include "engine/core/StopSignal.h"
#include "engine/services/GameServices.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <utility>

int main(int argc, char** argv) {
    CLI::App app{"Tambrell: aim, shoot and bounce a table of balls.", "tambrell"};
    tambrell::RunOptions options;
    double seconds = 0;
    long long frames = 0;
    std::string logLevel = "info";
    app.add_flag("--headless", options.Headless, "no window and no GL; run as fast as possible with a fixed --dt");
    auto* secondsOpt = app.add_option("--seconds", seconds, "quit after this many seconds of game-loop time")
                           ->check(CLI::PositiveNumber);
    const CLI::Validator wholePositive(
        [](std::string& text) {
            long long n = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
            if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || n < 1)
                return "expected a positive whole number, got \"" + text + "\"";
            return std::string();
        },
        "N");
    auto* framesOpt = app.add_option("--frames", frames, "quit after this many frames")->check(wholePositive);
    secondsOpt->excludes(framesOpt);
    app.add_option("--dt", options.Dt, "frame time of a headless run in seconds (default 1/60)")
        ->check(CLI::Range(0.0001, 0.1));
    app.add_option("--seed", options.Seed, "seed of the game's random numbers");
    app.add_option("--data-dir", options.DataDir, "data folder (default $XDG_DATA_HOME/tambrell)");
    app.add_option("--config", options.ConfigFiles,
                   "a settings file laid over the shipped and the user's settings (repeatable)")
        ->check(CLI::ExistingFile);
    app.add_flag("--tv", options.Television, "television mode: 16:9 window, remote-control navigation");
    app.add_option("--log-level", logLevel, "trace, debug, info, warning, error or off")
        ->check(CLI::IsMember({"trace", "debug", "info", "warning", "warn", "error", "off"}));
    app.add_option("--report", options.ReportFile, "write a JSON report of the run to FILE at exit");
    app.add_option("--screenshot", options.ScreenshotFile, "write a PNG of the last frame to FILE at exit (window only)");
    std::string showPopup, language;
    app.add_option("--show-popup", showPopup,
                   "development aid: open one of the shared popups over the game scene (Info, PauseGame, Selection, "
                   "Notification, Conflict, BonusPrizeSettings, Rate, Consent, GameOver, ad)");
    app.add_option("--language", language, "development aid: force the language (en or id)");
    int startStage = 0;
    auto* stageOpt = app.add_option("--stage", startStage,
                                    "development aid: play from stage N (sets the player's current stage)");
    std::string windowSize;
    app.add_option("--window-size", windowSize,
                   "window size in pixels as WIDTHxHEIGHT, taken as given (default 540x960, 960x540 with --tv, fitted "
                   "to the screen or as last left)");
    app.add_flag("--autoplay", options.Autoplay,
                 "development aid: a bot plays the table through touches and clicks (windowed or --headless)");
    app.add_option("--autoplay-skill", options.AutoplaySkill, "the bot's skill, 0 (wild) to 1 (true aim, perfect power); default 0.7")
        ->check(CLI::Range(0.0f, 1.0f));
    app.add_flag("--dev", options.DevPanels,
                 "development aid: the developer panels over the game (F2 on the main menu opens them)");
    bool achievements = false;
    app.add_flag("--achievements", achievements, "list the achievements the local game services keep, then exit");
    app.set_version_flag("--version", "tambrell 0.1.0");
    app.footer("\nThe run ends at --seconds or --frames, a closed window, SIGTERM or SIGINT, each writing --report.\n"
               "Exit codes: 0 done; 1 failed to start, or the run ended with progress it could not save (see\n"
               "saveErrors in the report); 2 bad command line.");

    try {
        app.parse(argc, argv);
        if (*stageOpt && startStage < 1)
            throw CLI::ValidationError("--stage", "the stage must be 1 or more, got " + std::to_string(startStage));
        if (options.Headless && !options.ScreenshotFile.empty())
            throw CLI::ValidationError("--screenshot", "a headless run has no window to take a screenshot of");
        // Written at the end of the run: a folder that is not there would
        // lose the whole session's result, so say it now.
        for (auto [flag, file] : {std::pair{"--report", &options.ReportFile}, {"--screenshot", &options.ScreenshotFile}}) {
            if (file->empty()) continue;
            auto folder = std::filesystem::absolute(*file).parent_path();
            std::error_code ec;
            if (!std::filesystem::is_directory(folder, ec))
                throw CLI::ValidationError(flag, "the folder " + folder.string() + " does not exist");
        }
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);
        return (e.get_exit_code() == 0) ? code : 2;
    }
    if (!windowSize.empty()) {
        int w = 0, h = 0;
        char x = 0, extra = 0;
        if (std::sscanf(windowSize.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 64 ||
            h < 64 || w > 8192 || h > 8192) {
            std::fprintf(stderr, "--window-size: \"%s\" is not WIDTHxHEIGHT with each from 64 to 8192 pixels\nRun with --help for more information.\n",
                         windowSize.c_str());
            return 2;
        }
        options.WindowWidth = w;
        options.WindowHeight = h;
    }
    if (!showPopup.empty()) {
        options.ShowPopup = tambrell::DevFlags::PopupKey(showPopup);
        if (options.ShowPopup.empty()) {
            std::fprintf(stderr, "--show-popup: no shared popup is called \"%s\"\nRun with --help for more information.\n",
                         showPopup.c_str());
            return 2;
        }
    }
    if (!language.empty()) {
        options.Language = tambrell::DevFlags::LanguageName(language);
        if (options.Language.empty()) {
            std::fprintf(stderr, "--language: \"%s\" is not a language of the game (en, id)\nRun with --help for more information.\n",
                         language.c_str());
            return 2;
        }
    }
    if (*stageOpt) options.StartStage = startStage;
    if (*secondsOpt) options.Seconds = seconds;
    if (*framesOpt) options.Frames = frames;
    engine::LogLevel level = engine::LogLevel::Info;
    engine::Log::ParseLevel(logLevel, level);
    engine::Log::SetLevel(level);

    if (achievements) {
        try {
            auto dir = tambrell::GameRun::ResolveDataDir(options);
            auto list = engine::LocalGameServices::ReadAchievements(dir);
            if (list.empty()) std::printf("no achievements yet in %s\n", dir.c_str());
            for (auto& [id, progress] : list)
                std::printf("%-32s %s\n", id.c_str(), progress >= 100 ? "unlocked" : (std::to_string(static_cast<int>(progress)) + "%").c_str());
            return 0;
        } catch (const tambrell::StartupError& e) {
            std::fprintf(stderr, "tambrell: %s\n", e.what());
            return dynamic_cast<const tambrell::ConfigurationError*>(&e) ? 2 : 1;
        }
    }
    // The bot never plays on the player's own records: without a folder of
    // its own it gets a throwaway one, so a run with a seed also repeats
    // exactly whatever was played before.
    std::filesystem::path throwaway;
    if (options.Autoplay && options.DataDir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tambrell-autoplay-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::fprintf(stderr, "tambrell: --autoplay: cannot make a data folder under %s: %s\n",
                         std::filesystem::temp_directory_path().c_str(), std::strerror(errno));
            return 1;
        }
        throwaway = pattern;
        options.DataDir = pattern;
        engine::Log::Info("autoplay plays on a throwaway data folder {}", pattern);
    }
    int code = 1;
    // SIGTERM and SIGINT end the run like a closed window: report and all.
    engine::StopSignal::Install();
    try {
        tambrell::GameRun run(options);
        run.Start();
        code = run.RunToEnd();
    } catch (const tambrell::ConfigurationError& e) {
        std::fprintf(stderr, "tambrell: %s\n", e.what());
        code = 2;
    } catch (const tambrell::StartupError& e) {
        std::fprintf(stderr, "tambrell: %s\n", e.what());
        code = 1;
    }
    if (!throwaway.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(throwaway, ignored);
    }
    return code;
}
