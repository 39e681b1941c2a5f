#pragma once
// Device facts, as the phone platform would give them: television mode,
// game-services availability, opening a URL, ending the process, keeping the
// screen on. The desktop answers from settings; tests script the answers.

#include <functional>
#include <string>
#include <vector>

namespace engine {

class DeviceService {
public:
    virtual ~DeviceService() = default;
    virtual bool IsTelevision() = 0;
    virtual bool GameServicesAvailable() = 0;
    /// Keys (a keyboard, a pad or a remote) can move a focus between
    /// controls; a touch-only phone has none.
    virtual bool HasNavigationKeys() = 0;
    /// Hands the URL to the system; false when nothing could open it.
    virtual bool OpenUrl(const std::string& url) = 0;
    /// Ends the game (cleanly: the main loop stops and the process returns).
    virtual void ExitProcess(int code) = 0;
    virtual void KeepScreenOn(bool on) = 0;
};

class DesktopDevice : public DeviceService {
public:
    /// `requestQuit` ends the main loop.
    DesktopDevice(bool television, bool gameServices, std::function<void(int)> requestQuit);
    bool IsTelevision() override { return _television; }
    bool GameServicesAvailable() override { return _gameServices; }
    /// A desktop always has a keyboard.
    bool HasNavigationKeys() override { return true; }
    /// Runs xdg-open with the URL as one argument (no shell), for http(s),
    /// mailto and market links only.
    bool OpenUrl(const std::string& url) override;
    void ExitProcess(int code) override;
    void KeepScreenOn(bool on) override;

private:
    bool _television;
    bool _gameServices;
    std::function<void(int)> _requestQuit;
};

/// Answers set by the test; every call is recorded.
class ScriptedDevice : public DeviceService {
public:
    bool Television = false;
    bool GameServices = false;
    /// False: a touch-only phone.
    bool NavigationKeys = false;
    bool OpenUrlSucceeds = true;
    /// Throws from the answers, as a broken platform bridge would.
    bool Broken = false;
    std::vector<std::string> OpenedUrls;
    std::vector<int> ExitCodes;
    bool ScreenKeptOn = false;

    bool IsTelevision() override;
    bool GameServicesAvailable() override;
    bool HasNavigationKeys() override { return NavigationKeys; }
    bool OpenUrl(const std::string& url) override;
    void ExitProcess(int code) override { ExitCodes.push_back(code); }
    void KeepScreenOn(bool on) override { ScreenKeptOn = on; }
};

} // namespace engine
