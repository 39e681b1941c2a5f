#pragma once
// Consent-bound analytics: keeps the analytics service from starting before the
// player has answered, switches collection from the consent answer, and builds
// custom events (a key and named float values).
//
// The service is bound once at boot (AnalyticsData::Bind); while none is bound
// every call is a no-op, so tools and tests that never bind one send nothing.

#include "core/Enum.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class AnalyticsService;
}

namespace tambrell {

class AnalyticsData {
public:
    /// The service the static calls and Send go to; nullptr unbinds. Not owned.
    static void Bind(engine::AnalyticsService* service);
    static engine::AnalyticsService* Bound();

    /// Run once at process start, before the first scene: hold the service's
    /// own start-up initialisation so nothing is collected before consent.
    static void InitBeforeSceneLoad();
    /// Applies a consent answer: resumes initialisation on yes, then sets
    /// collection, device statistics and performance reporting to the answer.
    static void SetConsent(bool isConsent);
    /// One event with one parameter.
    static void Send(std::string_view eventName, std::string_view parameterName, float value);

    explicit AnalyticsData(Enum::AnalyticsEvent eventKey);

    /// Adds the parameter named by `keys` joined with ":" and value 1.
    AnalyticsData& Set(const std::vector<std::string>& keys);
    /// Adds the parameter named by `keys` joined with ":". Throws
    /// std::invalid_argument when this event already has that name.
    AnalyticsData& Set(const std::vector<std::string>& keys, float value);
    void Send() const;

    /// The text of the event's value (the enumeration has no named members).
    const std::string& EventKey() const { return _eventKey; }
    const std::map<std::string, float>& Parameters() const { return _analyticsDictionary; }

private:
    static inline engine::AnalyticsService* _service = nullptr;

    std::string _eventKey;
    std::map<std::string, float> _analyticsDictionary;
};

} // namespace tambrell
