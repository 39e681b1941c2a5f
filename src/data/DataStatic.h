#pragma once
// The static design tables, fonts and icons, loaded once at boot and served
// read-only for the rest of the process.

#include "core/Enum.h"
#include "core/Singleton.h"
#include "data/StaticTables.h"
#include "engine/assets/Asset.h"
#include "engine/routine/Task.h"

#include <map>
#include <memory>

namespace tambrell {

class DataStatic : public Singleton<DataStatic> {
public:
    const GameInitData* InitData() const { return _initData.get(); }
    const StaticGacha* StaticGachaTable() const { return _gacha.get(); }
    const StaticGachaTier* StaticGachaTierTable() const { return _gachaTier.get(); }
    const StaticStage* StaticStageTable() const { return _stage.get(); }
    const StaticScore* StaticScoreTable() const { return _score.get(); }
    /// Font files by font (the renderer opens them); icons as image files.
    const std::map<Enum::Font, std::shared_ptr<engine::BinaryAsset>>& FontData() const { return _fonts; }
    const std::map<Enum::Icon, std::shared_ptr<engine::BinaryAsset>>& IconSpriteData() const { return _icons; }

    bool IsPlayServicesAvailable = false;
    int InterstitialAdsCount = 0;
    int CheckRateCount = 0;

    /// Loads everything, each step after the one before. A table that is
    /// missing, does not parse, or has a bad row fails the task with an error
    /// naming the file, the row and the column.
    engine::Task<bool> InitializeAsync();
    /// Whether the device has the game-services platform (the device stand-in
    /// answers; a failure of the platform bridge is logged and answers false).
    bool CheckPlayServicesAvailable();

private:
    template <class Table> engine::Task<std::shared_ptr<Table>> LoadTableAsync(const char* key);

    std::shared_ptr<GameInitData> _initData;
    std::shared_ptr<StaticGacha> _gacha;
    std::shared_ptr<StaticGachaTier> _gachaTier;
    std::shared_ptr<StaticStage> _stage;
    std::shared_ptr<StaticScore> _score;
    std::map<Enum::Font, std::shared_ptr<engine::BinaryAsset>> _fonts;
    std::map<Enum::Icon, std::shared_ptr<engine::BinaryAsset>> _icons;
};

} // namespace tambrell
