#include "server/LoginManager.h"

#include "core/AudioManager.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "engine/core/Log.h"

namespace tambrell {

void LoginManager::DoLoginSequence(std::function<void()> onComplete) {
    _sequence.StartSequence({[this] { LoadOrCreateRecords(); }}, std::move(onComplete));
}

void LoginManager::LoadOrCreateRecords() {
    auto* data = DataSelf::GetInstance();
    if (data) {
        try {
            data->LoadDataFromDevice();
            if (!data->User()) data->CreateUser("");
            else Manager::GetInstance()->Audio->SyncVolume(); // a new player's record syncs itself
        } catch (const std::exception& e) {
            // The sequence never stops early: a failing step is logged and the
            // next one runs.
            engine::Log::Error("sign-in: loading the records failed: {}", e.what());
        }
    }
    _sequence.NextSequence();
}

} // namespace tambrell
