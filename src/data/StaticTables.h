#pragma once
// The design tables as the game reads them: the stage, score, gacha item and
// gacha tier tables, the settings asset GameInitData, and the two indexing rules
// that several subsystems share (stage -> row and cycle, tutorial next step).
//
// The tables are authored data, read once at boot and never changed. Parsing is
// strict because a wrong cell would otherwise surface much later as a strange
// stage or a crash in the gacha: any malformed cell stops the load with one
// StaticTableError that names the file, the row and the column.

#include "core/Enum.h"

#include <nlohmann/json_fwd.hpp>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tambrell {

/// A table or settings file that does not have the expected shape.
class StaticTableError : public std::runtime_error {
public:
    /// `row` is -1 and `column` empty when the fault is in the file's top level.
    StaticTableError(std::string file, int row, std::string column, const std::string& problem);

    const std::string& File() const { return _file; }
    int Row() const { return _row; }
    const std::string& Column() const { return _column; }

private:
    std::string _file;
    int _row;
    std::string _column;
};

/// One stage of the 100-stage cycle. Every column is a 32-bit signed integer.
struct StaticStageData {
    int Stage = 0;     ///< informative; rows are found by position
    int Maxscore = 0;  ///< target score
    int Turn = 0;      ///< shots the player has
    int Metal = 0;     ///< bouncy balls per tier
    int Bronze = 0;
    int Silver = 0;
    int Gold = 0;
    int Diamond = 0;
    int Spinner = 0;   ///< launchers per kind
    int Fire = 0;
    int Ice = 0;
    int Maxlaunch = 0; ///< launches per launcher per turn
};

/// Points for one kind of contact, by the scoring ball's tier. Row order is the
/// meaning: ball, wall, spinner, fire, ice.
struct StaticScoreData {
    int Metal = 0;
    int Bronze = 0;
    int Silver = 0;
    int Gold = 0;
    int Diamond = 0;
    std::string Type; ///< a label for the designer; the game does not read it
};

struct StaticGachaData {
    ItemId ITEMID = ItemId::Ball0;
    ItemTier ITEMTIER = ItemTier::Metal;
    ItemType ITEMTYPE = ItemType::Ball;
};

struct StaticGachaTierData {
    ItemTier ITEMTIER = ItemTier::Metal;
    float Persentasi = 0.0f; ///< chance of the tier, in percent
    int Dollar = 0;
};

/// Common shape of the four table assets. A file without "dataArray" loads as
/// an empty table, so users never meet a missing array.
template <class Row>
struct StaticTable {
    std::string SheetName;
    std::string WorksheetName;
    std::vector<Row> dataArray;
};

struct StaticStage : StaticTable<StaticStageData> {
    /// `file` names the source in errors (for example "tables/StaticStage.json").
    static StaticStage FromJson(const nlohmann::json& json, std::string_view file);
};

struct StaticScore : StaticTable<StaticScoreData> {
    static StaticScore FromJson(const nlohmann::json& json, std::string_view file);
};

struct StaticGacha : StaticTable<StaticGachaData> {
    static StaticGacha FromJson(const nlohmann::json& json, std::string_view file);
};

struct StaticGachaTier : StaticTable<StaticGachaTierData> {
    static StaticGachaTier FromJson(const nlohmann::json& json, std::string_view file);
};

/// The settings asset: audio channel of each sound, and the step tutorial's
/// section lengths and the steps that only their own trigger may leave.
class GameInitData {
public:
    /// One audio group: the sounds that play on one channel.
    struct AudioType {
        Enum::AudioSource AudioSource = Enum::AudioSource::OneShot;
        std::vector<Enum::Sound> Sounds;
    };

    std::vector<AudioType> AudioTypeData;
    /// Entry k is the number of paces of tutorial section k + 1.
    std::vector<int> TutorialSectionStep;
    std::vector<int> TutorialExcludeStepArray;

    /// Missing arrays load as empty; present ones must be well formed.
    static GameInitData FromJson(const nlohmann::json& json, std::string_view file);

    /// Called once after loading. There is nothing to prepare; kept so the
    /// boot sequence has one place to hook settings work into.
    void Initialize();

    /// The channel of the first group that lists `sound`. Throws
    /// std::out_of_range naming the sound when no group lists it: there is no
    /// default channel, a missing sound is an authoring fault.
    Enum::AudioSource GetAudioType(Enum::Sound sound) const;

    /// Tutorial steps are section * 1000 + pace, both from 1. The step after
    /// `step`: the next pace, or pace 1 of the next section when the next pace
    /// would exceed the section's length. Throws std::out_of_range when the
    /// step's section has no entry in TutorialSectionStep (the flow must end the
    /// tutorial before leaving the last section).
    int NextTutorialStep(int step) const;

    /// Whether the generic "advance" requests must leave `step` alone.
    bool IsTutorialStepExcluded(int step) const;

    static constexpr int TUTORIAL_MULTIPLIER = 1000;
};

/// Where a stage number lands in the stage table.
struct StageRow {
    const StaticStageData* Data = nullptr; ///< the row, owned by the table
    int RowIndex = 0;                      ///< 0-based position in dataArray
    int Cycle = 0;                         ///< how many times the number wrapped past 100
};

/// Stages repeat the table every STAGE_CYCLE stages: stage 1 is row 0 cycle 0,
/// stage 100 row 99 cycle 0, stage 101 row 0 cycle 1, stage 250 row 49 cycle 2.
/// Throws std::invalid_argument for a stage below 1 and std::out_of_range when
/// the table is shorter than the row needs.
StageRow LookupStage(const StaticStage& table, int stage);

inline constexpr int STAGE_CYCLE = 100;

} // namespace tambrell
