#pragma once
// The HTTP client on libcurl: one worker thread runs every exchange of the
// client at once (a curl multi handle); replies go to the main thread through
// the main-thread queue.
//
// TLS: the server's certificate and host name are always verified, against
// the system's certificates or, when Settings::CaFile names one, against that
// file only (a development server's self-signed certificate). There is no way
// to turn verification off.
//
// Headless runs: each request counts as outstanding work on the main-thread
// queue (BeginWork/PostAndEnd), so a deterministic headless run waits at the
// drain for its reply and always sees it in the same frame. The request's own
// time-out bounds that wait; a bad network slows such a run, it never hangs it.
//
// Shutdown: destroying the client abandons every exchange still running,
// joins the worker and drops their callbacks unrun; a reply already queued on
// the main thread then does nothing. Destroy the client on the main thread,
// before the main-thread queue it was given.

#include "engine/net/HttpClient.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class MainThreadQueue;

struct HttpClientSettings {
    /// A PEM file of certificates to trust instead of the system's (the
    /// configuration's "caFile"); empty means the system's certificates.
    std::string CaFile;
    std::string UserAgent = "Tambrell";
    /// The largest reply body taken; a longer one is cut off where it passes
    /// the limit and the exchange fails with ReplyTooLarge. Every reply the
    /// game expects is a few kilobytes; a server that sends more is broken or
    /// hostile, and must not make the game hold it all in memory.
    std::size_t MaxReplyBytes = DEFAULT_MAX_REPLY_BYTES;
    static constexpr std::size_t DEFAULT_MAX_REPLY_BYTES = 4 * 1024 * 1024;
};

class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(MainThreadQueue& mainThread, HttpClientSettings settings = {});
    ~CurlHttpClient() override;

    RequestId Post(HttpRequest request, Callback onReply) override;
    void Cancel(RequestId id) override;
    std::uint64_t RequestsSent() const override { return _sent.load(); }
    std::size_t PendingRequests() const override { return _waiting.size(); }

private:
    struct Transfer;
    struct Waiting {
        std::string Url;
        Callback OnReply;
    };

    void WorkerLoop(const std::weak_ptr<bool>& alive);
    void Deliver(RequestId id, HttpResponse response);

    MainThreadQueue& _main;
    HttpClientSettings _settings;

    // Main thread only.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::map<RequestId, Waiting> _waiting;
    RequestId _nextId = 0;
    std::atomic<std::uint64_t> _sent{0};

    // Handed from the main thread to the worker.
    std::mutex _mutex;
    std::vector<std::unique_ptr<Transfer>> _incoming;
    std::vector<RequestId> _cancelled;
    bool _stopping = false;

    void* _multi = nullptr; // CURLM*, touched by the worker (and wakeup)
    std::thread _worker;
};

} // namespace engine
