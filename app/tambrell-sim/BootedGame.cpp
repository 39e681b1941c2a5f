#include "app/tambrell-sim/BootedGame.h"

#include "app/lib/BotRun.h"
#include "app/lib/GameRun.h"
#include "app/tambrell-sim/Pipes.h"
#include "devtools/DevFlags.h"
#include "engine/audio/AudioDevice.h"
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

BootedGame::BootedGame(const AttemptPlan& like) : _like(like) {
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
        Mirror(_pristine.Path(), _folder.Path());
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
        return nlohmann::json{{"result", PlayStage(*_run, plan).ToJson()}}.dump();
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
            return AttemptResult::FromJson(line.at("result"));
        } catch (const std::exception& e) {
            throw AttemptError(std::string("the attempt's process sent a bad result: ") + e.what());
        }
    }
}

bool BootedGame::RunCopy(const AttemptPlan& plan, std::string& text, int& status) {
    int fds[2];
    if (pipe(fds) != 0) throw AttemptError(std::string("cannot make a pipe for the attempt: ") + std::strerror(errno));
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        throw AttemptError(std::string("cannot start the attempt's process: ") + std::strerror(errno));
    }
    if (pid == 0) {
        close(fds[0]);
        bool sent = WriteAll(fds[1], PlayHere(plan) + "\n");
        // The copy ends here, without tearing the game down: nothing of it
        // is kept, and the booted original lives on in the worker.
        _exit(sent ? 0 : 3);
    }
    close(fds[1]);
    bool answered = ReadAllWithin(fds[0], ANSWER_LIMIT_SECONDS, text);
    close(fds[0]);
    if (!answered) kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return answered;
}

} // namespace tambrell::sim
