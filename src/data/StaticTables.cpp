#include "data/StaticTables.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tambrell {

using nlohmann::json;

StaticTableError::StaticTableError(std::string file, int row, std::string column, const std::string& problem)
    : std::runtime_error([&] {
          std::string where = file;
          if (row >= 0) where += fmt::format(": row {}", row);
          if (!column.empty()) where += fmt::format(": column \"{}\"", column);
          return where + ": " + problem;
      }()),
      _file(std::move(file)), _row(row), _column(std::move(column)) {}

namespace {

/// A cell as it appears in the file, shortened so a stray blob cannot flood the log.
std::string Shown(const json& value) {
    std::string text = value.dump();
    constexpr std::size_t LIMIT = 60;
    if (text.size() > LIMIT) text = text.substr(0, LIMIT) + "...";
    return text;
}

/// Reads the cells of one object (a row, or the settings asset) and turns every
/// fault into a StaticTableError that says where it is.
class Cells {
public:
    Cells(const json& object, std::string_view file, int row) : _object(object), _file(file), _row(row) {}

    [[noreturn]] void Fail(std::string_view column, const std::string& problem) const {
        throw StaticTableError(std::string(_file), _row, std::string(column), problem);
    }

    const json& Require(std::string_view column) const {
        auto it = _object.find(column);
        if (it == _object.end()) Fail(column, "missing");
        return *it;
    }

    const json* Optional(std::string_view column) const {
        auto it = _object.find(column);
        return it == _object.end() ? nullptr : &*it;
    }

    int Int(std::string_view column) const { return IntValue(Require(column), column); }

    /// Whole numbers only; a whole number written as 5.0 (as spreadsheet
    /// exports do) is accepted, 5.5 is not.
    int IntValue(const json& value, std::string_view column) const {
        constexpr auto MIN = std::numeric_limits<std::int32_t>::min();
        constexpr auto MAX = std::numeric_limits<std::int32_t>::max();
        if (value.is_number_integer()) {
            if (value.is_number_unsigned()) {
                auto u = value.get<std::uint64_t>();
                if (u <= static_cast<std::uint64_t>(MAX)) return static_cast<int>(u);
            } else {
                auto i = value.get<std::int64_t>();
                if (i >= MIN && i <= MAX) return static_cast<int>(i);
            }
        } else if (value.is_number_float()) {
            double d = value.get<double>();
            if (std::isfinite(d) && d == std::trunc(d) && d >= MIN && d <= MAX) return static_cast<int>(d);
        }
        Fail(column, "expected a 32-bit integer, got " + Shown(value));
    }

    float Float(std::string_view column) const {
        const json& value = Require(column);
        if (value.is_number()) {
            double d = value.get<double>();
            if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max()) return static_cast<float>(d);
        }
        Fail(column, "expected a 32-bit float, got " + Shown(value));
    }

    std::string Text(std::string_view column) const {
        const json& value = Require(column);
        if (!value.is_string()) Fail(column, "expected a text, got " + Shown(value));
        return value.get<std::string>();
    }

    /// An enumeration stored as the integer of a named member.
    template <class E>
    E EnumValue(const json& value, std::string_view column, std::string_view typeName) const {
        if (value.is_number_integer()) {
            for (E member : Enum::Values<E>())
                if (value == static_cast<int>(member)) return member;
        }
        Fail(column, fmt::format("expected a value of {} (0..{}), got {}", typeName,
                                 static_cast<int>(Enum::Values<E>().back()), Shown(value)));
    }

    template <class E>
    E Enumerated(std::string_view column, std::string_view typeName) const {
        return EnumValue<E>(Require(column), column, typeName);
    }

    const json& Array(std::string_view column) const {
        const json& value = Require(column);
        if (!value.is_array()) Fail(column, "expected an array, got " + Shown(value));
        return value;
    }

private:
    const json& _object;
    std::string_view _file;
    int _row;
};

const json& RequireObject(const json& j, std::string_view file) {
    if (!j.is_object())
        throw StaticTableError(std::string(file), -1, {}, "expected a JSON object, got " + Shown(j));
    return j;
}

template <class Table, class ParseRow>
Table ParseTable(const json& j, std::string_view file, ParseRow parseRow) {
    Cells top(RequireObject(j, file), file, -1);
    Table table;
    if (top.Optional("SheetName")) table.SheetName = top.Text("SheetName");
    if (top.Optional("WorksheetName")) table.WorksheetName = top.Text("WorksheetName");
    if (top.Optional("dataArray")) {
        const json& rows = top.Array("dataArray");
        table.dataArray.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            int index = static_cast<int>(i);
            if (!rows[i].is_object())
                throw StaticTableError(std::string(file), index, {}, "expected an object, got " + Shown(rows[i]));
            table.dataArray.push_back(parseRow(Cells(rows[i], file, index)));
        }
    }
    return table;
}

} // namespace

StaticStage StaticStage::FromJson(const json& j, std::string_view file) {
    return ParseTable<StaticStage>(j, file, [](const Cells& c) {
        StaticStageData r;
        r.Stage = c.Int("Stage");
        r.Maxscore = c.Int("Maxscore");
        r.Turn = c.Int("Turn");
        r.Metal = c.Int("Metal");
        r.Bronze = c.Int("Bronze");
        r.Silver = c.Int("Silver");
        r.Gold = c.Int("Gold");
        r.Diamond = c.Int("Diamond");
        r.Spinner = c.Int("Spinner");
        r.Fire = c.Int("Fire");
        r.Ice = c.Int("Ice");
        r.Maxlaunch = c.Int("Maxlaunch");
        return r;
    });
}

StaticScore StaticScore::FromJson(const json& j, std::string_view file) {
    return ParseTable<StaticScore>(j, file, [](const Cells& c) {
        StaticScoreData r;
        r.Metal = c.Int("Metal");
        r.Bronze = c.Int("Bronze");
        r.Silver = c.Int("Silver");
        r.Gold = c.Int("Gold");
        r.Diamond = c.Int("Diamond");
        r.Type = c.Text("Type");
        return r;
    });
}

StaticGacha StaticGacha::FromJson(const json& j, std::string_view file) {
    return ParseTable<StaticGacha>(j, file, [](const Cells& c) {
        StaticGachaData r;
        r.ITEMID = c.Enumerated<ItemId>("ITEMID", "ItemId");
        r.ITEMTIER = c.Enumerated<ItemTier>("ITEMTIER", "ItemTier");
        r.ITEMTYPE = c.Enumerated<ItemType>("ITEMTYPE", "ItemType");
        return r;
    });
}

StaticGachaTier StaticGachaTier::FromJson(const json& j, std::string_view file) {
    return ParseTable<StaticGachaTier>(j, file, [](const Cells& c) {
        StaticGachaTierData r;
        r.ITEMTIER = c.Enumerated<ItemTier>("ITEMTIER", "ItemTier");
        r.Persentasi = c.Float("Persentasi");
        r.Dollar = c.Int("Dollar");
        return r;
    });
}

GameInitData GameInitData::FromJson(const json& j, std::string_view file) {
    Cells top(RequireObject(j, file), file, -1);
    GameInitData data;

    if (top.Optional("AudioTypeData")) {
        const json& groups = top.Array("AudioTypeData");
        for (std::size_t i = 0; i < groups.size(); ++i) {
            int index = static_cast<int>(i);
            if (!groups[i].is_object())
                throw StaticTableError(std::string(file), index, "AudioTypeData",
                                       "expected an object, got " + Shown(groups[i]));
            Cells group(groups[i], file, index);
            AudioType type;
            type.AudioSource = group.Enumerated<Enum::AudioSource>("AudioSource", "Enum::AudioSource");
            for (const json& sound : group.Array("Sounds"))
                type.Sounds.push_back(group.EnumValue<Enum::Sound>(sound, "Sounds", "Enum::Sound"));
            data.AudioTypeData.push_back(std::move(type));
        }
    }
    auto readInts = [&](std::string_view column, std::vector<int>& out) {
        if (!top.Optional(column)) return;
        for (const json& value : top.Array(column)) out.push_back(top.IntValue(value, column));
    };
    readInts("TutorialSectionStep", data.TutorialSectionStep);
    readInts("TutorialExcludeStepArray", data.TutorialExcludeStepArray);
    return data;
}

void GameInitData::Initialize() {}

Enum::AudioSource GameInitData::GetAudioType(Enum::Sound sound) const {
    for (const AudioType& group : AudioTypeData)
        if (std::find(group.Sounds.begin(), group.Sounds.end(), sound) != group.Sounds.end())
            return group.AudioSource;
    throw std::out_of_range(fmt::format("GameInitData: sound \"{}\" is in no audio group", EnumText(sound)));
}

int GameInitData::NextTutorialStep(int step) const {
    int section = step / TUTORIAL_MULTIPLIER;
    if (section < 1 || section > static_cast<int>(TutorialSectionStep.size()))
        throw std::out_of_range(fmt::format("tutorial step {} is in section {}, but only {} sections are defined",
                                            step, section, TutorialSectionStep.size()));
    if ((step + 1) % TUTORIAL_MULTIPLIER > TutorialSectionStep[section - 1])
        return (section + 1) * TUTORIAL_MULTIPLIER + 1;
    return step + 1;
}

bool GameInitData::IsTutorialStepExcluded(int step) const {
    return std::find(TutorialExcludeStepArray.begin(), TutorialExcludeStepArray.end(), step) !=
           TutorialExcludeStepArray.end();
}

StageRow LookupStage(const StaticStage& table, int stage) {
    if (stage < 1) throw std::invalid_argument(fmt::format("stage {} is below 1", stage));
    // Same result as subtracting the cycle while the stage is above it, without
    // a loop that grows with the stage number.
    StageRow row;
    row.Cycle = (stage - 1) / STAGE_CYCLE;
    row.RowIndex = (stage - 1) % STAGE_CYCLE;
    if (row.RowIndex >= static_cast<int>(table.dataArray.size()))
        throw std::out_of_range(fmt::format("stage {} needs row {} but the stage table has {} rows", stage,
                                            row.RowIndex, table.dataArray.size()));
    row.Data = &table.dataArray[row.RowIndex];
    return row;
}

} // namespace tambrell
