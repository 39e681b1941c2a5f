/*
 * Gathers custom analytics events behind two switches, initialisation and collection, both of
 * which must be on before an event is kept. The desktop service appends each accepted event to a
 * file as a line of JSON, and can hand out that file's address or delete it. The scripted service
 * applies the same gate in memory: it logs the calls that change or use it, and keeps accepted
 * events in a separate list. Events sent while the gate is closed are not saved up for later.
 */
#include "engine/services/AnalyticsService.h"

#include "engine/core/Log.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <system_error>

namespace engine {

namespace {

/// Floats go through their shortest text so 0.1f is written as 0.1, not as the
/// double 0.10000000149011612.
double Readable(float value) {
    // Formatting yields the shortest decimal text that reads back as the same float; parsing that
    // text gives the double nearest to it.
    return std::stod(fmt::format("{}", value));
}

} // namespace

DesktopAnalyticsService::DesktopAnalyticsService(std::filesystem::path dataDir) : _dataDir(std::move(dataDir)) {}

void DesktopAnalyticsService::HoldInitializationOnStartup() { _held = true; }

void DesktopAnalyticsService::ResumeInitialization() {
    // Repeated calls are harmless: the message appears only on the first.
    if (!_initialized) Log::Info("Analytics: initialised");
    _initialized = true;
}

void DesktopAnalyticsService::SetCollectionEnabled(bool enabled) { _collection = enabled; }
void DesktopAnalyticsService::SetDeviceStatsEnabled(bool enabled) { _deviceStats = enabled; }
void DesktopAnalyticsService::SetPerformanceReportingEnabled(bool enabled) { _performanceReporting = enabled; }

bool DesktopAnalyticsService::IsCollecting() const { return _initialized && _collection; }

void DesktopAnalyticsService::CustomEvent(std::string_view name, const Parameters& parameters) {
    if (!IsCollecting()) return;

    nlohmann::json line;
    // The clock is cut down to whole seconds of UTC, so 10:15:42.9 is written as 10:15:42Z.
    line["time"] = fmt::format("{:%Y-%m-%dT%H:%M:%SZ}",
                               std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
    line["event"] = std::string(name);
    // Set up front so that an event without parameters still carries an empty object.
    line["parameters"] = nlohmann::json::object();
    for (const auto& [key, value] : parameters) line["parameters"][key] = Readable(value);

    std::error_code ec;
    // An error here is not examined on its own: if the folder is unusable, the open below fails
    // and leads to the warning.
    std::filesystem::create_directories(_dataDir, ec);
    std::ofstream out(EventFile(), std::ios::app | std::ios::binary);
    if (out) out << line.dump() << '\n';
    // Pushes the buffered text out before the check, so that a write error, such as a full disk,
    // shows in the stream state.
    out.flush();
    if (!out) Log::Warning("Analytics: could not write event \"{}\" to {}", name, EventFile().string());
}

void DesktopAnalyticsService::RequestDataPage(UrlCallback onUrl, FailureCallback onFailure) {
    std::error_code ec;
    auto file = std::filesystem::absolute(EventFile(), ec);
    if (ec || !std::filesystem::exists(file)) {
        if (onFailure) onFailure("no analytics data has been collected on this device");
        return;
    }
    if (onUrl) onUrl("file://" + file.string());
}

bool DesktopAnalyticsService::DeleteLocalEvents(std::string& reason) {
    std::error_code ec;
    // Removing a file that does not exist sets no error, so having nothing to delete counts as
    // success. The reason is written only on failure.
    std::filesystem::remove(EventFile(), ec);
    if (ec) {
        reason = EventFile().string() + ": " + ec.message();
        return false;
    }
    return true;
}

void ScriptedAnalyticsService::Record(std::string method, bool flag) {
    Call call;
    call.Method = std::move(method);
    call.Flag = flag;
    _calls.push_back(std::move(call));
}

void ScriptedAnalyticsService::HoldInitializationOnStartup() {
    Record("HoldInitializationOnStartup");
    _held = true;
}

void ScriptedAnalyticsService::ResumeInitialization() {
    Record("ResumeInitialization");
    _initialized = true;
}

void ScriptedAnalyticsService::SetCollectionEnabled(bool enabled) {
    Record("SetCollectionEnabled", enabled);
    _collection = enabled;
}

void ScriptedAnalyticsService::SetDeviceStatsEnabled(bool enabled) {
    Record("SetDeviceStatsEnabled", enabled);
    _deviceStats = enabled;
}

void ScriptedAnalyticsService::SetPerformanceReportingEnabled(bool enabled) {
    Record("SetPerformanceReportingEnabled", enabled);
    _performanceReporting = enabled;
}

bool ScriptedAnalyticsService::IsCollecting() const { return _initialized && _collection; }

void ScriptedAnalyticsService::CustomEvent(std::string_view name, const Parameters& parameters) {
    Call call;
    call.Method = "CustomEvent";
    call.Name = std::string(name);
    call.Values = parameters;
    // Recorded whether or not collection is on; only the list below depends on the gate. The call
    // is copied because its name is used again.
    _calls.push_back(call);
    if (IsCollecting()) _collected.push_back(Event{call.Name, parameters});
}

bool ScriptedAnalyticsService::DeleteLocalEvents(std::string& reason) {
    Record("DeleteLocalEvents");
    // The attempt is already recorded by now, and the collected events stay as they were when the
    // deletion is set to fail.
    if (DeleteFails) {
        reason = "the event file is read-only";
        return false;
    }
    _collected.clear();
    return true;
}

void ScriptedAnalyticsService::RequestDataPage(UrlCallback onUrl, FailureCallback onFailure) {
    Record("RequestDataPage");
    if (!DataPageUrl.empty()) {
        if (onUrl) onUrl(DataPageUrl);
    } else if (onFailure) {
        onFailure(DataPageFailure);
    }
}

} // namespace engine
