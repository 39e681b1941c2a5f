#include "data/AnalyticsData.h"

#include "engine/services/AnalyticsService.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <stdexcept>

namespace tambrell {

void AnalyticsData::Bind(engine::AnalyticsService* service) { _service = service; }

engine::AnalyticsService* AnalyticsData::Bound() { return _service; }

void AnalyticsData::InitBeforeSceneLoad() {
    if (_service) _service->HoldInitializationOnStartup();
}

void AnalyticsData::SetConsent(bool isConsent) {
    if (!_service) return;
    if (isConsent) _service->ResumeInitialization();
    _service->SetCollectionEnabled(isConsent);
    _service->SetDeviceStatsEnabled(isConsent);
    _service->SetPerformanceReportingEnabled(isConsent);
}

void AnalyticsData::Send(std::string_view eventName, std::string_view parameterName, float value) {
    if (!_service) return;
    _service->CustomEvent(eventName, {{std::string(parameterName), value}});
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
    if (_service) _service->CustomEvent(_eventKey, _analyticsDictionary);
}

} // namespace tambrell
