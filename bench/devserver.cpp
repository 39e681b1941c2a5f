// Throughput of the development server for "utility.get_time": enciphered
// envelope in, enciphered reply out, over HTTPS on loopback, each client on
// its own kept-alive connection. The server runs as a child process (the
// built tambrell-devserver beside this program's folder, or $TAMBRELL_DEVSERVER).
#include "tests/server/DevServerProcess.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>

namespace {

devservertest::TestConfig& Config() {
    static devservertest::TestConfig config;
    return config;
}

devservertest::DevServerProcess& Server() {
    static std::unique_ptr<devservertest::DevServerProcess> server;
    static std::once_flag once;
    std::call_once(once, [] {
        auto root = std::filesystem::temp_directory_path() / ("tambrell-devserver-bench." + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        server = std::make_unique<devservertest::DevServerProcess>(root, Config().ToJson(), std::vector<std::string>{},
                                                                   "warning");
    });
    return *server;
}

void BM_GetTime(benchmark::State& state) {
    auto& server = Server();
    devservertest::Client client(server.CertFile());
    const nlohmann::json inner = {{"req_type", "utility.get_time"}, {"game_id", Config().GameId}};
    for (auto _ : state) {
        auto reply = devservertest::SendGame(client, server, Config(), inner);
        if (reply.Error != 0 || !reply.Deciphered) {
            state.SkipWithError("the server did not answer utility.get_time");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetTime)->Threads(1)->Threads(8)->UseRealTime()->MinTime(2.0);

} // namespace
