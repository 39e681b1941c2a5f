/*
 * Answers questions about the device and carries out requests such as opening a link, on the
 * desktop or from values a test has set. On the desktop OpenUrl starts a child process and
 * remembers it, and Poll later collects its exit status and reports failures through OnOpenFailed.
 * The scripted device imitates this delay with a list that Poll empties.
 */
#include "engine/services/Device.h"

#include "engine/core/Log.h"

#include <SDL2/SDL.h>

#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

extern char** environ;

namespace engine {

DesktopDevice::DesktopDevice(bool television, bool gameServices, std::function<void(int)> requestQuit)
    : _television(television), _gameServices(gameServices), _requestQuit(std::move(requestQuit)) {}

// The final Poll can still call OnOpenFailed, so whatever that callback uses must be alive at this
// point.
DesktopDevice::~DesktopDevice() {
    // Openers still running are left to finish on their own; reaping what
    // has ended keeps them from lingering as zombies until the game exits.
    Poll();
}

bool DesktopDevice::OpenUrl(const std::string& url) {
    // Only links a player would expect the game to open; anything else (a
    // file path, a command) is refused.
    bool allowed = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0 || url.rfind("mailto:", 0) == 0;
    if (!allowed) {
        Log::Warning("not opening a link of an unknown kind");
        return false;
    }
    const char* argv[] = {Opener.c_str(), url.c_str(), nullptr};
    pid_t pid = 0;
    // Looks the program up in PATH and returns an error number instead of setting errno. The child
    // inherits the game's environment.
    int rc = posix_spawnp(&pid, Opener.c_str(), nullptr, nullptr, const_cast<char* const*>(argv), environ);
    if (rc != 0) {
        Log::Warning("cannot open a link: {} is not available", Opener);
        return false;
    }
    _openers.push_back({pid, url});
    return true;
}

void DesktopDevice::Poll() {
    for (std::size_t i = 0; i < _openers.size();) {
        int status = 0;
        // With WNOHANG, 0 means still running, the pid means ended, and -1 means the wait itself
        // failed.
        pid_t done = waitpid(_openers[i].Pid, &status, WNOHANG);
        if (done == 0) {
            ++i;
            continue;
        }
        // Taken out of the list before the callback, which may call OpenUrl and grow the vector.
        // The index stays put because the next entry moves into this place.
        Running ended = std::move(_openers[i]);
        _openers.erase(_openers.begin() + static_cast<std::ptrdiff_t>(i));
        // Only a normal exit with code 0 counts as success; exit code 3, death by a signal or a
        // failed wait is reported.
        bool ok = done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!ok) {
            Log::Warning("{} could not open the link (status {})", Opener, done > 0 ? status : -1);
            if (OnOpenFailed) OnOpenFailed(ended.Url);
        }
    }
}

void DesktopDevice::ExitProcess(int code) {
    if (_requestQuit) _requestQuit(code);
}

void DesktopDevice::KeepScreenOn(bool on) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (on) SDL_DisableScreenSaver();
        else SDL_EnableScreenSaver();
    }
}

bool ScriptedDevice::IsTelevision() {
    if (Broken) throw std::runtime_error("the platform bridge is not available");
    return Television;
}

bool ScriptedDevice::GameServicesAvailable() {
    if (Broken) throw std::runtime_error("the platform bridge is not available");
    return GameServices;
}

bool ScriptedDevice::OpenUrl(const std::string& url) {
    OpenedUrls.push_back(url);
    if (OpenUrlSucceeds && OpenUrlFailsLater) _failLater.push_back(url);
    return OpenUrlSucceeds;
}

void ScriptedDevice::Poll() {
    // The list is detached first, so a link opened from the callback waits for the next Poll and
    // does not disturb this loop.
    auto failed = std::move(_failLater);
    _failLater.clear();
    for (auto& url : failed)
        if (OnOpenFailed) OnOpenFailed(url);
}

} // namespace engine
