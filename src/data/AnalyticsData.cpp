#include "data/AnalyticsData.h"

#include "engine/services/AnalyticsService.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <stdexcept>

namespace tambrell {

namespace {
engine::AnalyticsService* g_service = nullptr;
}

void AnalyticsData::Bind(engine::AnalyticsService* service) { g_service = service; }

engine::AnalyticsService* AnalyticsData::Bound() { return g_service; }

void AnalyticsData::InitBeforeSceneLoad() {
    if (g_service) g_service->HoldInitializationOnStartup();
}

void AnalyticsData::SetConsent(bool isConsent) {
    if (!g_service) return;
    if (isConsent) g_service->ResumeInitialization();
    g_service->SetCollectionEnabled(isConsent);
    g_service->SetDeviceStatsEnabled(isConsent);
    g_service->SetPerformanceReportingEnabled(isConsent);
}

void AnalyticsData::Send(std::string_view eventName, std::string_view parameterName, float value) {
    if (!g_service) return;
    g_service->CustomEvent(eventName, {{std::string(parameterName), value}});
}

AnalyticsData::AnalyticsData(Enum::AnalyticsEvent eventKey)
    : _eventKey(std::to_string(static_cast<int>(eventKey))) {}

AnalyticsData& AnalyticsData::Set(const std::vector<std::string>& keys) { return Set(keys, 1.0f); }

AnalyticsData& AnalyticsData::Set(const std::vector<std::string>& keys, float value) {
    std::string name = fmt::format("{}", fmt::join(keys, ":"));
    if (!_analyticsDictionary.emplace(name, value).second)
        throw std::invalid_argument(
            fmt::format("analytics event \"{}\": parameter \"{}\" is already set", _eventKey, name));
    return *this;
}

void AnalyticsData::Send() const {
    if (g_service) g_service->CustomEvent(_eventKey, _analyticsDictionary);
}

} // namespace tambrell
