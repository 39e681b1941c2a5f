#include "data/DataStatic.h"

#include "core/Const.h"
#include "core/HelperAssets.h"
#include "core/Manager.h"
#include "engine/core/Log.h"

namespace tambrell {

template <class Table> engine::Task<std::shared_ptr<Table>> DataStatic::LoadTableAsync(const char* key) {
    auto asset = co_await Manager::GetInstance()->Addressable->LoadAssetAsync<engine::JsonAsset>(key);
    // A missing table would only fail later, in the middle of a stage; the
    // boot is the place to stop and say so.
    if (!asset) throw std::runtime_error(std::string("the table \"") + key + "\" is missing");
    co_return std::make_shared<Table>(Table::FromJson(asset->Data, asset->Path));
}

engine::Task<bool> DataStatic::InitializeAsync() {
    engine::Ref<DataStatic> self(this);
    _initData = co_await LoadTableAsync<GameInitData>("GameInitData");
    _gacha = co_await LoadTableAsync<StaticGacha>("StaticGacha");
    _gachaTier = co_await LoadTableAsync<StaticGachaTier>("StaticGachaTier");
    _stage = co_await LoadTableAsync<StaticStage>("StaticStage");
    _score = co_await LoadTableAsync<StaticScore>("StaticScore");
    if (!self) co_return false;
    _initData->Initialize();
    _fonts = co_await Helper::BuildDictionaryTypesFromEnumAsync<Enum::Font, engine::BinaryAsset>(
        [](Enum::Font f) { return "Font_" + std::string(Enum::Name(f)); });
    _icons = co_await Helper::BuildDictionaryTypesFromEnumAsync<Enum::Icon, engine::BinaryAsset>(
        [](Enum::Icon i) { return "Icon_" + std::string(Enum::Name(i)); });
    if (!self) co_return false;
    InterstitialAdsCount = Const::INTERSTITIAL_ADS_COUNT;
    CheckRateCount = Const::CHECKING_RATE;
    IsPlayServicesAvailable = CheckPlayServicesAvailable();
    co_return true;
}

bool DataStatic::CheckPlayServicesAvailable() {
    auto& device = GetEngine().GetPlatform().Device;
    if (!device) return false;
    try {
        return device->GameServicesAvailable();
    } catch (const std::exception& e) {
        engine::Log::Error("game-services check failed: {}", e.what());
        return false;
    }
}

} // namespace tambrell
