#include "data/DataSelf.h"

#include "core/AddressableManager.h"
#include "core/AudioManager.h"
#include "core/Manager.h"
#include "data/ControlsKeyMap.h"
#include "data/PlayerPrefManager.h"
#include "data/RecordReader.h"
#include "engine/core/Log.h"
#include "engine/i18n/SystemLanguage.h"

namespace tambrell {
namespace {
/// Languages with a translation table ("Localization_<name>" assets).
constexpr const char* LANGUAGES[] = {"English", "Indonesian"};
} // namespace

void DataSelf::OnAwake() {
    // The device must not dim or lock while the game runs.
    if (auto& device = GetEngine().GetPlatform().Device) device->KeepScreenOn(true);
}

engine::Task<bool> DataSelf::InitializeAsync() {
    engine::Ref<DataSelf> self(this);
    auto* addressable = Manager::GetInstance()->Addressable;
    if (!_localization) {
        auto* object = co_await addressable->InstantiateAsync<LocalizationObject>(LOCALIZATION_KEY, &Owner());
        if (!object) throw std::runtime_error("the localization object has no localization component");
        _localization = engine::Ref<LocalizationObject>(object);
    }
    for (const char* language : LANGUAGES) {
        if (_localization->Table.HasLanguage(language)) continue;
        std::string key = std::string("Localization_") + language;
        auto table = co_await addressable->LoadAssetAsync<engine::JsonAsset>(key);
        if (!self || !_localization) co_return false;
        if (!table) throw std::runtime_error("the translation table \"" + key + "\" is missing");
        _localization->Table.Load(language, table->Data, table->Path);
    }
    if (_localization->Table.CurrentLanguage().empty()) _localization->Table.SetLanguage("English");
    _localization->Table.Refresh();
    co_return true;
}

void DataSelf::ApplyLanguage() {
    if (!_device || !_localization) return;
    auto name = engine::SystemLanguage::Name(_device->Language);
    if (name.empty() || !_localization->Table.SetLanguage(name))
        engine::Log::Warning("language {} has no translation; keeping {}", _device->Language,
                             _localization->Table.CurrentLanguage());
}

void DataSelf::ApplyControls() {
    if (!_device) return;
    _device->Controls.Normalize();
    tambrell::ApplyControls(_device->Controls);
}

void DataSelf::LoadDataFromDevice() {
    auto* prefs = Manager::GetInstance()->PlayerPref;
    auto user = prefs->LoadTable<UserData>();
    auto device = prefs->LoadTable<DeviceData>();
    _user = user ? std::make_unique<UserData>(std::move(*user)) : nullptr;
    _device = device ? std::make_unique<DeviceData>(std::move(*device)) : nullptr;
    if (_device) ApplyLanguage();
    if (_user && !_device) {
        _device = std::make_unique<DeviceData>();
        _device->SetDefault();
        prefs->SaveTable<DeviceData>(true);
        ApplyLanguage();
    }
    ApplyControls();
}

void DataSelf::CreateUser(const std::string& userId) {
    auto* prefs = Manager::GetInstance()->PlayerPref;
    _user = std::make_unique<UserData>(userId);
    prefs->SaveTable<UserData>(false);
    engine::Log::Info("CREATE NEW USER. {}", ToJsonText(*_user));
    // A device record that was loaded (volume, language, consent, token) is
    // kept: only the player record was missing, for example after the player
    // record had to be set aside as unreadable.
    if (!_device) {
        _device = std::make_unique<DeviceData>();
        _device->SetDefault();
    }
    prefs->SaveTable<DeviceData>(true);
    Manager::GetInstance()->Audio->SyncVolume();
    ApplyLanguage();
    ApplyControls();
}

void DataSelf::CreateTime(std::int64_t serverTimeMs) { _time.emplace(serverTimeMs); }

bool DataSelf::SetUserDataFromServer(std::string_view serverUserId, int serverTutorialStatus,
                                     std::int64_t serverLastPlaySeconds, const std::string& signedInAccount) {
    if (!_user) return false;
    constexpr int DONE = static_cast<int>(Enum::TutorialStatus::Done);
    bool localDone = _user->TutorialStatus == DONE;
    bool serverDone = serverTutorialStatus == DONE;
    if (serverDone) _user->TutorialStatus = DONE;
    _user->LastPlaySeconds = std::max(_user->LastPlaySeconds, serverLastPlaySeconds);
    if (!serverUserId.empty() && serverUserId == signedInAccount) _user->UserId = std::string(serverUserId);
    Manager::GetInstance()->PlayerPref->SaveTable<UserData>(true);
    return localDone && !serverDone;
}

} // namespace tambrell
