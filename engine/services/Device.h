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
    /// Hands the URL to the system and returns at once; false when it could
    /// not even be handed over. An opener that fails later (it ran, but
    /// nothing opened the link) is reported to OnOpenFailed from Poll.
    virtual bool OpenUrl(const std::string& url) = 0;
    /// Once a frame on the main thread (the engine calls it): finishes
    /// what earlier calls started.
    virtual void Poll() {}
    /// Told the URL of an open that failed after OpenUrl had returned.
    std::function<void(const std::string& url)> OnOpenFailed;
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
    ~DesktopDevice() override;
    /// Starts xdg-open with the URL as one argument (no shell), for http(s)
    /// and mailto links only, and returns without waiting for it: an opener
    /// can take seconds, and the game must not freeze meanwhile.
    bool OpenUrl(const std::string& url) override;
    /// Reaps the openers that have ended (never waits); one that failed
    /// goes to OnOpenFailed.
    void Poll() override;
    /// Openers started and not yet reaped.
    std::size_t RunningOpeners() const { return _openers.size(); }
    /// The program run for a link (tests use a stand-in script).
    std::string Opener = "xdg-open";
    void ExitProcess(int code) override;
    void KeepScreenOn(bool on) override;

private:
    struct Running {
        int Pid;
        std::string Url;
    };
    bool _television;
    bool _gameServices;
    std::function<void(int)> _requestQuit;
    std::vector<Running> _openers;
};

/// Answers set by the test; every call is recorded.
class ScriptedDevice : public DeviceService {
public:
    bool Television = false;
    bool GameServices = false;
    /// False: a touch-only phone.
    bool NavigationKeys = false;
    bool OpenUrlSucceeds = true;
    /// The open is handed over but fails afterwards (OnOpenFailed at the next Poll).
    bool OpenUrlFailsLater = false;
    /// Throws from the answers, as a broken platform bridge would.
    bool Broken = false;
    std::vector<std::string> OpenedUrls;
    std::vector<int> ExitCodes;
    bool ScreenKeptOn = false;

private:
    std::vector<std::string> _failLater;

    bool IsTelevision() override;
    bool GameServicesAvailable() override;
    bool HasNavigationKeys() override { return NavigationKeys; }
    bool OpenUrl(const std::string& url) override;
    void Poll() override;
    void ExitProcess(int code) override { ExitCodes.push_back(code); }
    void KeepScreenOn(bool on) override { ScreenKeptOn = on; }
};

} // namespace engine
