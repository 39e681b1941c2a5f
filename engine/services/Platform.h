#pragma once
// The stand-ins for the phone platform that a run uses, chosen by the app
// (desktop) or the test harness (scripted).

#include "engine/net/HttpClient.h"
#include "engine/services/AdsService.h"
#include "engine/services/AnalyticsService.h"
#include "engine/services/Device.h"
#include "engine/services/GameServices.h"
#include "engine/storage/SettingsStore.h"

#include <filesystem>
#include <memory>

namespace engine {

struct Platform {
    std::shared_ptr<DeviceService> Device;
    std::shared_ptr<GameServices> Games;
    /// Collects nothing before consent.
    std::shared_ptr<AnalyticsService> Analytics;
    /// Null when ads are switched off.
    std::shared_ptr<AdsService> Ads;
    /// Every HTTP exchange of the run (the request channel's).
    std::shared_ptr<HttpClient> Http;
    /// The stored settings of the data folder (opened by the app or harness).
    std::shared_ptr<SettingsStore> Storage;
    /// The data folder the run owns (records, achievements, analytics).
    std::filesystem::path DataDir;
};

} // namespace engine
