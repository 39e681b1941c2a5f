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

bool DesktopDevice::OpenUrl(const std::string& url) {
    // Only links a player would expect the game to open; anything else (a
    // file path, a command) is refused.
    bool allowed = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0 || url.rfind("mailto:", 0) == 0 ||
                   url.rfind("market://", 0) == 0;
    if (!allowed) {
        Log::Warning("not opening a link of an unknown kind: {}", url);
        return false;
    }
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    if (rc != 0) {
        Log::Warning("cannot open {}: xdg-open is not available", url);
        return false;
    }
    // xdg-open returns quickly once it has handed the link over.
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
    return OpenUrlSucceeds;
}

} // namespace engine
