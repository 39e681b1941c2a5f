// What a save and a load of the player record cost on the JSON side: the store
// does one of each on nearly every game event.

#include "data/RecordReader.h"
#include "data/UserData.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tambrell;

UserData PlayedRecord() {
    UserData user("player@example.com");
    user.CurrentStage = 120;
    user.UserTotalDollar = 45'000;
    for (auto item : {ItemId::Ball3, ItemId::Trail2, ItemId::Field3}) user.ItemDictionary[item].IsPurchased = true;
    return user;
}

void BM_WritePlayerRecord(benchmark::State& state) {
    auto user = PlayedRecord();
    for (auto _ : state) benchmark::DoNotOptimize(ToJsonText(user));
}
BENCHMARK(BM_WritePlayerRecord);

void BM_ReadPlayerRecordStrict(benchmark::State& state) {
    auto text = ToJsonText(PlayedRecord());
    for (auto _ : state) benchmark::DoNotOptimize(ReadRecord<UserData>(text));
}
BENCHMARK(BM_ReadPlayerRecordStrict);

} // namespace
