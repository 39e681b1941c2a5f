// A table file as the boot reads it: the JSON asset, then each table's reader.
// Every refusal is the error of its kind, naming the file.
#include "FuzzSupport.h"

#include "data/StaticTables.h"
#include "engine/core/JsonText.h"

namespace {

template <class Table> void Read(const nlohmann::json& j) {
    try {
        auto table = Table::FromJson(j, "tables/t.json");
        (void)table;
    } catch (const tambrell::StaticTableError& e) {
        if (e.File() != "tables/t.json") fuzz::Finding(std::string("error without the file: ") + e.what());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nlohmann::json j;
    try {
        j = engine::ParseJsonText(fuzz::Text(data, size));
    } catch (const engine::JsonTextError&) {
        return 0;
    }
    Read<tambrell::StaticStage>(j);
    Read<tambrell::StaticScore>(j);
    Read<tambrell::StaticGacha>(j);
    Read<tambrell::StaticGachaTier>(j);
    try {
        auto init = tambrell::GameInitData::FromJson(j, "tables/t.json");
        (void)init;
    } catch (const tambrell::StaticTableError&) {
    }
    return 0;
}
