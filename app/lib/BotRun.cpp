#include "app/lib/BotRun.h"

#include "engine/net/ScriptedHttpClient.h"
#include "engine/services/AnalyticsService.h"
#include "engine/services/Device.h"
#include "engine/services/GameServices.h"

namespace tambrell {

RunOptions BotRunOptions(const std::string& dataDir, int startStage, float skill, double dt, std::uint64_t seed) {
    RunOptions o;
    o.Headless = true;
    o.Dt = dt;
    o.Seed = seed;
    o.DataDir = dataDir;
    o.StartStage = startStage;
    o.Autoplay = true;
    o.AutoplaySkill = skill;
    auto device = std::make_shared<engine::ScriptedDevice>();
    // Game services present and signing in: the sign-in asks nothing but the
    // data-consent question, which the bot answers.
    device->GameServices = true;
    o.Device = device;
    o.Analytics = std::make_shared<engine::ScriptedAnalyticsService>();
    o.Games = std::make_shared<engine::ScriptedGameServices>();
    o.MakeHttp = [](engine::MainThreadQueue& queue) {
        return std::static_pointer_cast<engine::HttpClient>(std::make_shared<engine::ScriptedHttpClient>(queue));
    };
    return o;
}

} // namespace tambrell
