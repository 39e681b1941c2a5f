#include "data/ProgressReset.h"

#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/PlayerPrefManager.h"
#include "engine/core/Log.h"

namespace tambrell {

ProgressResetResult ResetProgress() {
    ProgressResetResult result;
    auto* data = DataSelf::GetInstance();
    auto* manager = Manager::GetInstance();
    UserData* user = data ? data->User() : nullptr;
    if (!user || !manager || !manager->PlayerPref) {
        result.Error = "no player record is loaded";
        return result;
    }
    // Whatever the record holds now goes into the backup with it.
    manager->PlayerPref->SaveTable<UserData>(false);
    std::string error;
    auto backup = manager->PlayerPref->KeepResetBackup(error);
    if (!backup) {
        engine::Log::Error("progress not reset: {}", error);
        result.Error = error;
        return result;
    }
    UserData fresh(user->UserId);
    fresh.TutorialStatus = user->TutorialStatus;
    fresh.IsAlreadyRate = user->IsAlreadyRate;
    fresh.LastPlaySeconds = user->LastPlaySeconds;
    *user = std::move(fresh);
    manager->PlayerPref->SaveTable<UserData>(true);
    engine::Log::Info("progress reset; the old store is kept in {}", backup->string());
    result.Backup = std::move(backup);
    return result;
}

} // namespace tambrell
