#include "app/tambrell-sim/Attempt.h"

#include "app/lib/BotRun.h"
#include "app/lib/GameRun.h"
#include "engine/physics/PhysicsWorld.h"
#include "gameplay/StageSettings.h"
#include "screens/GameScreen.h"

#include <chrono>
#include <cstdlib>
#include <unistd.h>

namespace tambrell::sim {
namespace {

/// Game time the boot and sign-in may take before the stage is set up.
constexpr double SET_UP_LIMIT_SECONDS = 300;

template <class T> T Field(const nlohmann::json& j, const char* name) {
    auto it = j.find(name);
    if (it == j.end()) throw std::runtime_error(std::string("attempt record has no \"") + name + "\"");
    try {
        return it->get<T>();
    } catch (const nlohmann::json::exception&) {
        throw std::runtime_error(std::string("attempt record's \"") + name + "\" has the wrong type: " + it->dump());
    }
}

/// The stage rules of the game scene once stage `stage` is set up for play.
StageSettings* SetUpStage(int stage) {
    auto* screen = GameScreen::Current();
    auto* rules = screen ? screen->StageSettings.Get() : nullptr;
    if (!rules || rules->Stage.MaxScore <= 0 || screen->checkmenu) return nullptr;
    return static_cast<int>(rules->_stageNow) == stage ? rules : nullptr;
}

int StagesEnded() {
    auto* screen = GameScreen::Current();
    return screen ? screen->StagesWon() + screen->StagesLost() : 0;
}

} // namespace

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tambrell-sim-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw AttemptError("cannot make a temporary data folder in " + pattern);
    _path = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

nlohmann::json AttemptResult::ToJson() const {
    return {{"stage", Stage},         {"run", Run},
            {"seed", Seed},           {"won", Won},
            {"timedOut", TimedOut},   {"turns", Turns},
            {"score", Score},         {"target", Target},
            {"gameSeconds", GameSeconds}, {"realSeconds", RealSeconds},
            {"stuckTurns", StuckTurns}, {"ballsEscaped", BallsEscaped},
            {"errors", Errors}};
}

AttemptResult AttemptResult::FromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw std::runtime_error("attempt record is not a JSON object: " + j.dump());
    AttemptResult r;
    r.Stage = Field<int>(j, "stage");
    r.Run = Field<int>(j, "run");
    r.Seed = Field<std::uint64_t>(j, "seed");
    r.Won = Field<bool>(j, "won");
    r.TimedOut = Field<bool>(j, "timedOut");
    r.Turns = Field<int>(j, "turns");
    r.Score = Field<long long>(j, "score");
    r.Target = Field<int>(j, "target");
    r.GameSeconds = Field<double>(j, "gameSeconds");
    r.RealSeconds = Field<double>(j, "realSeconds");
    r.StuckTurns = Field<int>(j, "stuckTurns");
    r.BallsEscaped = Field<int>(j, "ballsEscaped");
    r.Errors = Field<int>(j, "errors");
    return r;
}

std::uint64_t AttemptSeed(std::uint64_t seed, int stage, int run) {
    // splitmix64 over the three numbers: neighbouring attempts get unrelated seeds.
    auto mix = [](std::uint64_t z) {
        z += 0x9E3779B97F4A7C15ULL;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    };
    return mix(mix(mix(seed) ^ static_cast<std::uint64_t>(stage)) ^ static_cast<std::uint64_t>(run));
}

AttemptResult RunAttempt(const AttemptPlan& plan) {
    TemporaryFolder folder;
    GameRun run(BotRunOptions(folder.Path().string(), plan.Stage, static_cast<float>(plan.Skill), plan.Dt, plan.Seed));
    try {
        run.Start();
        if (plan.GeneralContacts) engine::PhysicsWorld::Of(run.Engine()).SetClosedFormSphereContacts(false);
    } catch (const StartupError& e) {
        throw AttemptError(std::string("the game did not start: ") + e.what());
    }
    AttemptResult r = PlayStage(run, plan);
    run.Engine().Shutdown();
    return r;
}

AttemptResult PlayStage(GameRun& run, const AttemptPlan& plan, int* untouchedFrames) {
    AttemptResult r;
    r.Stage = plan.Stage;
    r.Run = plan.Run;
    r.Seed = plan.Seed;
    auto& time = run.Engine().GetTime();
    const engine::Random seeded = run.Engine().GetRandom();
    bool untouched = untouchedFrames != nullptr;
    if (untouchedFrames) *untouchedFrames = 0;
    while (!SetUpStage(plan.Stage)) {
        if (run.Finished() || time.GameTime() > SET_UP_LIMIT_SECONDS) {
            run.Engine().Shutdown();
            throw AttemptError("stage " + std::to_string(plan.Stage) + " was not set up for play within " +
                               std::to_string(static_cast<int>(SET_UP_LIMIT_SECONDS)) + " s of game time");
        }
        run.Frame();
        if (untouched && (untouched = run.Engine().GetRandom() == seeded)) ++*untouchedFrames;
    }
    double gameStart = time.GameTime();
    auto realStart = std::chrono::steady_clock::now();
    while (StagesEnded() == 0) {
        if (time.GameTime() - gameStart >= plan.TimeLimitSeconds) {
            r.TimedOut = true;
            break;
        }
        if (run.Finished()) {
            run.Engine().Shutdown();
            throw AttemptError("the game quit during stage " + std::to_string(plan.Stage));
        }
        run.Frame();
    }
    r.RealSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
    r.GameSeconds = time.GameTime() - gameStart;
    auto report = run.Report();
    r.Won = report["stagesWon"].get<int>() > 0;
    r.Turns = report["turn"].get<int>();
    r.Score = report["score"].get<long long>();
    r.Target = report["targetScore"].get<int>();
    r.StuckTurns = report["stuckTurns"].get<int>();
    r.BallsEscaped = report["ballsEscaped"].get<int>();
    r.Errors = report["errors"].get<int>();
    return r;
}

} // namespace tambrell::sim
