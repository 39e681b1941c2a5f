#include "core/Helper.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace tambrell {

bool Helper::IsAndroidTv() {
    // The device stand-in answers (television from --tv or the configuration);
    // a failure of the platform bridge is logged and answers false, so a
    // missing platform never stops the game.
    auto* engine = engine::Engine::Current();
    auto device = engine ? engine->GetPlatform().Device : nullptr;
    if (!device) return false;
    try {
        return device->IsTelevision();
    } catch (const std::exception& e) {
        engine::Log::Error("television check failed: {}", e.what());
        return false;
    }
}

bool Helper::HasKeyNavigation() {
    auto* engine = engine::Engine::Current();
    auto device = engine ? engine->GetPlatform().Device : nullptr;
    if (!device) return false;
    try {
        return device->IsTelevision() || device->HasNavigationKeys();
    } catch (const std::exception& e) {
        engine::Log::Error("navigation keys check failed: {}", e.what());
        return false;
    }
}

} // namespace tambrell
