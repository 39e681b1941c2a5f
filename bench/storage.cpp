// One save as the game does it: both enciphered records (about 1 KB each) set
// and flushed. The cost is nearly all in the two syncs (file and folder), so
// the number depends on the disk under the temporary folder far more than on
// this code; run it on the disk the data folder will live on.

#include "engine/core/Log.h"
#include "engine/storage/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void BM_SetAndFlushTwoRecords(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tambrell-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path dir = pattern;
    engine::SettingsStore store(dir);
    store.Open();
    std::string user(1024, 'A');
    std::string device(1024, 'B');
    std::size_t n = 0;
    for (auto _ : state) {
        user[n % user.size()] = static_cast<char>('A' + n % 26);
        device[n % device.size()] = static_cast<char>('a' + n % 26);
        ++n;
        store.Set("User", user);
        store.Set("Device", device);
        if (!store.Flush().Ok) {
            state.SkipWithError("flush failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(user.size() + device.size()));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SetAndFlushTwoRecords)->Unit(benchmark::kMicrosecond);

} // namespace
