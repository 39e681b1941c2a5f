// Throughput of the development server for "utility.get_time": enciphered
// envelope in, enciphered reply out, over HTTPS on loopback, each client on
// its own kept-alive connection. The server runs as a child process (the
// built tambrell-devserver beside this program's folder, or $TAMBRELL_DEVSERVER).
#include "tests/server/DevServerProcess.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

devservertest::TestConfig& Config() {
    static devservertest::TestConfig config;
    return config;
}

// One server for the whole run, stopped and its folder removed at exit.
struct BenchServer {
    std::filesystem::path Root =
        std::filesystem::temp_directory_path() / ("tambrell-devserver-bench." + std::to_string(::getpid()));
    std::unique_ptr<devservertest::DevServerProcess> Process;
    BenchServer() {
        std::filesystem::remove_all(Root);
        Process = std::make_unique<devservertest::DevServerProcess>(Root, Config().ToJson(), std::vector<std::string>{},
                                                                    "warning");
    }
    ~BenchServer() {
        Process.reset();
        std::filesystem::remove_all(Root);
    }
};

devservertest::DevServerProcess& Server() {
    static BenchServer server;
    return *server.Process;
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
