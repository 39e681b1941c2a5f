#pragma once
// The analytics stand-in: what the game may ask of a platform analytics
// service, a desktop implementation and a scripted one for tests.
//
// A platform service normally starts collecting on its own at start-up; the
// game holds that back until the player has answered the consent question.
// The desktop service therefore collects nothing until initialisation has been
// resumed AND collection is enabled, and then appends each custom event as one
// JSON line to "analytics.jsonl" in the data folder.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AnalyticsService {
public:
    using Parameters = std::map<std::string, float>;
    using UrlCallback = std::function<void(const std::string& url)>;
    using FailureCallback = std::function<void(const std::string& reason)>;

    virtual ~AnalyticsService() = default;

    /// Keep the service from initialising itself at start-up.
    virtual void HoldInitializationOnStartup() = 0;
    /// Let a held initialisation go ahead.
    virtual void ResumeInitialization() = 0;
    virtual void SetCollectionEnabled(bool enabled) = 0;
    virtual void SetDeviceStatsEnabled(bool enabled) = 0;
    virtual void SetPerformanceReportingEnabled(bool enabled) = 0;
    virtual void CustomEvent(std::string_view name, const Parameters& parameters) = 0;
    /// Address of the page where the player can see or delete what was
    /// collected. Exactly one of the callbacks runs, on the caller's thread.
    virtual void RequestDataPage(UrlCallback onUrl, FailureCallback onFailure) = 0;

    /// Whether an event sent now would be collected.
    virtual bool IsCollecting() const = 0;

    /// The service keeps what it collected on this computer (the desktop's
    /// event file) rather than with a remote service that has a data page.
    virtual bool KeepsEventsLocally() const { return false; }
    /// Deletes the events kept on this computer; none kept counts as done.
    /// False, with `reason`, when they could not be deleted.
    virtual bool DeleteLocalEvents(std::string& reason) {
        (void)reason;
        return true;
    }
};

/// Desktop: collects only after ResumeInitialization with collection enabled;
/// events go to `<dataDir>/analytics.jsonl`, one JSON object per line
/// ({"time": ..., "event": ..., "parameters": {...}}). A failing write is logged
/// as a warning and dropped: analytics never stops the game.
class DesktopAnalyticsService : public AnalyticsService {
public:
    explicit DesktopAnalyticsService(std::filesystem::path dataDir);

    void HoldInitializationOnStartup() override;
    void ResumeInitialization() override;
    void SetCollectionEnabled(bool enabled) override;
    void SetDeviceStatsEnabled(bool enabled) override;
    void SetPerformanceReportingEnabled(bool enabled) override;
    void CustomEvent(std::string_view name, const Parameters& parameters) override;
    /// The data page of the desktop is the event file itself (a file:// URL).
    void RequestDataPage(UrlCallback onUrl, FailureCallback onFailure) override;
    bool IsCollecting() const override;
    bool KeepsEventsLocally() const override { return true; }
    bool DeleteLocalEvents(std::string& reason) override;

    bool DeviceStatsEnabled() const { return _deviceStats; }
    bool PerformanceReportingEnabled() const { return _performanceReporting; }
    std::filesystem::path EventFile() const { return _dataDir / "analytics.jsonl"; }

private:
    std::filesystem::path _dataDir;
    // The desktop never starts on its own, held or not: nothing runs before
    // ResumeInitialization, which is the safe reading of "held".
    bool _held = false;
    bool _initialized = false;
    bool _collection = true; // the platform default; gated by _initialized
    bool _deviceStats = true;
    bool _performanceReporting = true;
};

/// Tests and the harness: records every call in order and keeps the same
/// collection state as the desktop service, without touching the disk.
class ScriptedAnalyticsService : public AnalyticsService {
public:
    struct Call {
        std::string Method;  ///< the interface method's name, e.g. "SetCollectionEnabled"
        bool Flag = false;   ///< the argument of the switches
        std::string Name;    ///< CustomEvent: the event name
        Parameters Values;   ///< CustomEvent: its parameters
    };
    struct Event {
        std::string Name;
        Parameters Values;
    };

    void HoldInitializationOnStartup() override;
    void ResumeInitialization() override;
    void SetCollectionEnabled(bool enabled) override;
    void SetDeviceStatsEnabled(bool enabled) override;
    void SetPerformanceReportingEnabled(bool enabled) override;
    void CustomEvent(std::string_view name, const Parameters& parameters) override;
    void RequestDataPage(UrlCallback onUrl, FailureCallback onFailure) override;
    bool IsCollecting() const override;

    bool KeepsEventsLocally() const override { return LocalEvents; }
    /// Forgets what was collected, unless DeleteFails.
    bool DeleteLocalEvents(std::string& reason) override;

    /// Answer of RequestDataPage: a URL, or (when empty) a failure with `DataPageFailure`.
    std::string DataPageUrl;
    std::string DataPageFailure = "no connection";
    /// Behaves as the desktop service does: events kept on this computer.
    bool LocalEvents = false;
    bool DeleteFails = false;

    const std::vector<Call>& Calls() const { return _calls; }
    /// Events that a real service would have collected (sent while collecting).
    const std::vector<Event>& Collected() const { return _collected; }
    bool InitializationHeld() const { return _held; }
    bool Initialized() const { return _initialized; }
    bool CollectionEnabled() const { return _collection; }
    bool DeviceStatsEnabled() const { return _deviceStats; }
    bool PerformanceReportingEnabled() const { return _performanceReporting; }

private:
    void Record(std::string method, bool flag = false);

    std::vector<Call> _calls;
    std::vector<Event> _collected;
    bool _held = false;
    bool _initialized = false;
    bool _collection = true;
    bool _deviceStats = true;
    bool _performanceReporting = true;
};

} // namespace engine
