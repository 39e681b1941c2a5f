#include "app/tambrell-sim/BootedGame.h"

#include "app/lib/BotRun.h"
#include "app/lib/GameRun.h"
#include "app/tambrell-sim/Pipes.h"
#include "devtools/DevFlags.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsWorld.h"

#include <cerrno>
#include <cstring>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace tambrell::sim {
namespace {

/// Game time the boot may take to open the game scene.
constexpr double BOOT_LIMIT_SECONDS = 120;
/// The game scene's build index.
constexpr int GAME_SCENE = 1;
/// Real time an attempt's process may take to answer (the longest attempts,
/// at the game-time limit, take some seconds), and how often one that gives
/// no answer is played again.
constexpr double ANSWER_LIMIT_SECONDS = 120;
constexpr int HUNG_TRIES = 3;
/// Real time a stage copy may take for its frames, and for each answer after
/// (an attempt's tries, and some to spare).
constexpr double STAGE_COPY_LIMIT_SECONDS = ANSWER_LIMIT_SECONDS;
constexpr double STAGE_ANSWER_LIMIT_SECONDS = ANSWER_LIMIT_SECONDS * (HUNG_TRIES + 1);

bool GameSceneOpen(engine::Engine& engine) {
    return engine.ActiveScene() && engine.ActiveScene()->BuildIndex() == GAME_SCENE;
}

/// Makes `to` hold exactly what `from` holds (files and folders).
void Mirror(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(to)) fs::remove_all(entry.path());
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

} // namespace

BootedGame::BootedGame(const AttemptPlan& like) : _like(like), _restoreFrom(_pristine.Path()) {
    // The boot's own stage and seed stand for none: both are the attempt's,
    // applied after the boot.
    _run = std::make_unique<GameRun>(BotRunOptions(_folder.Path().string(), 0, static_cast<float>(like.Skill), like.Dt, 0));
    try {
        _run->Start();
        if (like.GeneralContacts) engine::PhysicsWorld::Of(_run->Engine()).SetClosedFormSphereContacts(false);
    } catch (const StartupError& e) {
        throw AttemptError(std::string("the game did not start: ") + e.what());
    }
    auto& engine = _run->Engine();
    while (!GameSceneOpen(engine)) {
        if (_run->Finished() || engine.GetTime().GameTime() > BOOT_LIMIT_SECONDS)
            throw AttemptError("the boot did not open the game scene within " +
                               std::to_string(static_cast<int>(BOOT_LIMIT_SECONDS)) + " s of game time");
        _run->Frame();
    }
    // The copies are made by fork, which copies only the forking thread: the
    // sound mixer's thread could hold its lock at that moment and leave every
    // sound call of the copy waiting. An attempt plays nothing anyone hears,
    // so the booted game closes its sound device before the first copy.
    engine::AudioDevice::Close();
    try {
        Mirror(_folder.Path(), _pristine.Path());
    } catch (const std::filesystem::filesystem_error& e) {
        throw AttemptError(std::string("cannot keep the booted data folder: ") + e.what());
    }
}

BootedGame::~BootedGame() = default;

void BootedGame::RestoreFolder() {
    try {
        Mirror(_restoreFrom, _folder.Path());
    } catch (const std::filesystem::filesystem_error& e) {
        throw AttemptError(std::string("cannot put the data folder back as booted: ") + e.what());
    }
}

std::string BootedGame::PlayHere(const AttemptPlan& plan) {
    try {
        // A fresh boot seeds the engine's generator as it starts; the boot
        // draws nothing from it, so seeding it now gives the same draws.
        _run->Engine().GetRandom().Seed(plan.Seed);
        DevFlags::SetStartStage(plan.Stage);
        int untouched = 0;
        auto result = PlayStage(*_run, plan, &untouched);
        return nlohmann::json{{"result", result.ToJson()}, {"untouchedFrames", untouched}}.dump();
    } catch (const std::exception& e) {
        return nlohmann::json{{"error", e.what()}}.dump();
    }
}

AttemptResult BootedGame::Play(const AttemptPlan& plan) {
    if (plan.Dt != _like.Dt || plan.Skill != _like.Skill || plan.GeneralContacts != _like.GeneralContacts)
        throw AttemptError("the attempt asks for another frame time, skill or contacts than the booted game");
    // A copy that hangs is played again: the booted game still has a thread
    // (the asset worker's) that may hold a lock at the moment of the copy,
    // which the copy then waits for in vain.
    // The attempt itself is the same every time.
    for (int tries = 1;; ++tries) {
        RestoreFolder();
        std::string text;
        int status = 0;
        bool hung = !RunCopy(plan, text, status);
        if (hung) {
            if (tries < HUNG_TRIES) continue;
            throw AttemptError("the attempt's process gave no answer within " +
                               std::to_string(static_cast<int>(ANSWER_LIMIT_SECONDS)) + " s, " +
                               std::to_string(HUNG_TRIES) + " times");
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw AttemptError("the attempt's process " + ExitText(status) +
                               (text.empty() ? std::string() : "; it said: " + text));
        nlohmann::json line;
        try {
            line = nlohmann::json::parse(text);
        } catch (const nlohmann::json::exception& e) {
            throw AttemptError(std::string("the attempt's process sent an unreadable line (") + e.what() + "): " + text);
        }
        if (line.contains("error")) throw AttemptError(line["error"].get<std::string>());
        try {
            auto result = AttemptResult::FromJson(line.at("result"));
            _lastUntouched = line.value("untouchedFrames", 0);
            return result;
        } catch (const std::exception& e) {
            throw AttemptError(std::string("the attempt's process sent a bad result: ") + e.what());
        }
    }
}

bool BootedGame::RunCopy(const AttemptPlan& plan, std::string& text, int& status) {
    Answering copy = StartAnswering([&](int fd) {
        bool sent = WriteAll(fd, PlayHere(plan) + "\n");
        // The copy ends here, without tearing the game down: nothing of it
        // is kept, and the booted original lives on in the worker.
        _exit(sent ? 0 : 3);
    });
    if (copy.Failed == Answering::Failure::Pipe)
        throw AttemptError(std::string("cannot make a pipe for the attempt: ") + std::strerror(errno));
    if (copy.Failed == Answering::Failure::Fork)
        throw AttemptError(std::string("cannot start the attempt's process: ") + std::strerror(errno));
    bool answered = ReadAllWithin(copy.Fd, ANSWER_LIMIT_SECONDS, text);
    close(copy.Fd);
    if (!answered) kill(copy.Pid, SIGKILL);
    status = WaitFor(copy.Pid);
    return answered;
}

} // namespace tambrell::sim

namespace tambrell::sim {

std::size_t BootedGame::PlayFromStage(const std::vector<const AttemptPlan*>& plans, int frames,
                                      const std::function<void(const nlohmann::json&)>& answer) {
    if (plans.empty() || frames <= 0) return 0;
    for (const auto* plan : plans)
        if (plan->Stage != plans.front()->Stage) throw AttemptError("a stage copy plays the attempts of one stage");
    // The stage copy starts from the boot's data folder; the folder it keeps
    // for its attempts belongs to the worker, so it goes even when the copy is
    // killed.
    RestoreFolder();
    TemporaryFolder keep;
    Answering copy = StartAnswering([&](int fd) { ServeStage(plans, frames, keep.Path(), fd); });
    if (copy.Failed == Answering::Failure::Pipe)
        throw AttemptError(std::string("cannot make a pipe for the stage copy: ") + std::strerror(errno));
    if (copy.Failed == Answering::Failure::Fork)
        throw AttemptError(std::string("cannot start the stage copy: ") + std::strerror(errno));
    std::size_t answered = 0;
    std::string buffer, text;
    bool ready = false, hung = false;
    while (answered < plans.size()) {
        auto read = ReadLineWithin(copy.Fd, ready ? STAGE_ANSWER_LIMIT_SECONDS : STAGE_COPY_LIMIT_SECONDS, buffer, text);
        if (read != LineRead::Line) {
            hung = read == LineRead::TimedOut;
            break;
        }
        nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
        if (line.is_discarded() || !line.is_object() || line.contains("unavailable")) break;
        if (line.contains("ready")) {
            ready = true;
            continue;
        }
        if (!ready || !(line.contains("result") || line.contains("error"))) break;
        answer(line);
        ++answered;
    }
    if (hung || answered < plans.size()) kill(copy.Pid, SIGKILL);
    close(copy.Fd);
    WaitFor(copy.Pid);
    return answered;
}

void BootedGame::ServeStage(const std::vector<const AttemptPlan*>& plans, int frames, const std::filesystem::path& keep,
                            int fd) {
    auto unavailable = [fd](const std::string& why) {
        WriteAll(fd, nlohmann::json{{"unavailable", why}}.dump() + "\n");
        _exit(0);
    };
    try {
        auto& engine = _run->Engine();
        const engine::Random before = engine.GetRandom();
        DevFlags::SetStartStage(plans.front()->Stage);
        for (int f = 0; f < frames; ++f) {
            if (_run->Finished() || !GameSceneOpen(engine)) unavailable("the game left its game scene");
            _run->Frame();
        }
        // Had these frames drawn from the generator, an attempt seeded after
        // them would not play as one seeded before them.
        if (!(engine.GetRandom() == before)) unavailable("the frames drew from the generator");
        Mirror(_folder.Path(), keep);
        _restoreFrom = keep;
    } catch (const std::exception& e) {
        unavailable(e.what());
    }
    if (!WriteAll(fd, nlohmann::json{{"ready", true}}.dump() + "\n")) _exit(3);
    for (const auto* plan : plans) {
        nlohmann::json line;
        try {
            line = {{"result", Play(*plan).ToJson()}};
        } catch (const std::exception& e) {
            line = {{"error", e.what()}};
        }
        if (!WriteAll(fd, line.dump() + "\n")) _exit(3);
    }
    close(fd);
    // As an attempt's copy: nothing of it is kept.
    _exit(0);
}

} // namespace tambrell::sim
