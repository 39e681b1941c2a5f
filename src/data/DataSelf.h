#pragma once
// The player-data service: holds the player record and the device record for
// the whole process, creates them for a new player, loads them from the local
// store, and holds the game clock and the localization object.

#include "core/GameTime.h"
#include "core/Singleton.h"
#include "data/DeviceData.h"
#include "data/UserData.h"
#include "engine/i18n/Localization.h"
#include "engine/routine/Task.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tambrell {

/// The localization object: the translation tables of every language, kept
/// under DataSelf's object.
class LocalizationObject : public engine::Component {
public:
    engine::Localization Table;
};

class DataSelf : public Singleton<DataSelf> {
public:
    /// The records; null until loaded or created. Game code changes the held
    /// records in place and then stores them (PlayerPrefManager::SaveTable).
    UserData* User() const { return _user.get(); }
    DeviceData* Device() const { return _device.get(); }
    const GameTime* Time() const { return _time ? &*_time : nullptr; }
    LocalizationObject* Localization() const { return _localization.Get(); }

    /// Creates the localization object and refreshes every translated text.
    engine::Task<bool> InitializeAsync();
    /// Loads both records from the local store.
    void LoadDataFromDevice();
    /// Creates and stores a new player record, and a default device record
    /// unless one is already held.
    void CreateUser(const std::string& userId);
    void CreateTime(std::int64_t serverTimeMs);
    /// Takes the server's copy of the player record by merging it into the
    /// held one: the tutorial is done if either side says so, the larger
    /// LastPlaySeconds wins, the server's UserId is taken only when it is not
    /// empty and equals the signed-in account; nothing else changes (the
    /// device-only progress stays). Stores the record with flushing. True when
    /// the device's tutorial is done and the server's is not: the caller then
    /// tells the server.
    bool SetUserDataFromServer(std::string_view serverUserId, int serverTutorialStatus,
                               std::int64_t serverLastPlaySeconds, const std::string& signedInAccount);
    /// Sets the current language from the device record's language number.
    void ApplyLanguage();
    /// The device record's bindings (mended where they break the rules) to
    /// the input's key map.
    void ApplyControls();

    /// The localization object's asset key.
    static constexpr const char* LOCALIZATION_KEY = "Localization";

protected:
    void OnAwake() override;

private:
    std::unique_ptr<UserData> _user;
    std::unique_ptr<DeviceData> _device;
    std::optional<GameTime> _time;
    engine::Ref<LocalizationObject> _localization;
};

} // namespace tambrell
