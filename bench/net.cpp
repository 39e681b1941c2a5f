// HTTP client round trip: POST a small JSON body to a server on the loopback
// and run the reply on the main thread (the drain), as the game does. The
// connection is kept alive between requests, as it is between a game's calls.
#include "tests/support/LoopbackHttpServer.h"

#include "engine/core/MainThreadQueue.h"
#include "engine/net/CurlHttpClient.h"

#include <benchmark/benchmark.h>

namespace {

void BM_PostRoundTrip(benchmark::State& state) {
    const std::string reply = R"({"error":0,"data":")" + std::string(static_cast<std::size_t>(state.range(0)), 'x') + "\"}";
    testsupport::LoopbackHttpServer server(
        [&](const testsupport::LoopbackRequest&) { return testsupport::LoopbackReply::Json(reply); });
    engine::MainThreadQueue queue;
    engine::CurlHttpClient client(queue);
    engine::HttpRequest request;
    request.Url = server.Url("/api/v2/request");
    request.Headers = {{"Content-Type", "application/json"}, {"Authorization", "Basic dXNlcjpwYXNz"}};
    request.Body = R"({"game_id":"bench","data":")" + std::string(static_cast<std::size_t>(state.range(0)), 'y') + "\"}";
    request.ExpectJson = true;

    int failures = 0;
    for (auto _ : state) {
        bool done = false;
        client.Post(request, [&](engine::HttpResponse r) {
            done = true;
            if (!r.IsOk()) ++failures;
        });
        queue.DrainAll(5);
        if (!done) ++failures;
    }
    if (failures) state.SkipWithError("some round trips failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostRoundTrip)->Arg(64)->Arg(4096)->Unit(benchmark::kMicrosecond);

} // namespace
