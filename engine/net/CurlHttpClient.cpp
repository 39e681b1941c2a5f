#include "engine/net/CurlHttpClient.h"

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"

#include <curl/curl.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace engine {
namespace {

void InitCurlOnce() {
    // Process-wide and never undone: other threads of other clients may still
    // be using it at exit.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}


HttpOutcome OutcomeOf(CURLcode code, long osErrno) {
    switch (code) {
    case CURLE_OK: return HttpOutcome::Ok;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpOutcome::HostUnreachable;
    case CURLE_COULDNT_CONNECT:
        // curl says "couldn't connect" for all of these; the system's reason
        // tells a closed port from a host that cannot be reached.
        switch (osErrno) {
        case ECONNREFUSED: return HttpOutcome::ConnectionRefused;
        case ENETUNREACH:
        case EHOSTUNREACH:
        case EHOSTDOWN:
        case EADDRNOTAVAIL: return HttpOutcome::HostUnreachable;
        case ETIMEDOUT: return HttpOutcome::TimedOut;
        default: return HttpOutcome::NetworkError;
        }
    case CURLE_OPERATION_TIMEDOUT: return HttpOutcome::TimedOut;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return HttpOutcome::ConnectionReset;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED: return HttpOutcome::TlsError;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return HttpOutcome::InvalidRequest;
    default: return HttpOutcome::NetworkError;
    }
}

} // namespace

struct CurlHttpClient::Transfer {
    RequestId Id = 0;
    HttpRequest Request;
    CURL* Easy = nullptr;
    curl_slist* Headers = nullptr;
    std::string Received;
    std::size_t MaxReplyBytes = 0;
    bool TooLarge = false;
    char Error[CURL_ERROR_SIZE] = {};

    static std::size_t Append(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        std::size_t n = size * count;
        if (n > t->MaxReplyBytes - t->Received.size()) {
            // Anything but n stops the transfer with a write error.
            t->TooLarge = true;
            return 0;
        }
        t->Received.append(data, n);
        return n;
    }

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        if (Easy) curl_easy_cleanup(Easy);
        curl_slist_free_all(Headers);
    }

    /// Empty on success, else why the handle could not be set up.
    std::string Setup(const HttpClientSettings& settings) {
        Easy = curl_easy_init();
        if (!Easy) return "the transport could not make a handle";
        for (const auto& h : Request.Headers) {
            std::string line = h.Name + (h.Value.empty() ? ";" : ": " + h.Value);
            curl_slist* next = curl_slist_append(Headers, line.c_str());
            if (!next) return "out of memory for headers";
            Headers = next;
        }
        // Without this, larger bodies first wait for a "100 Continue" that many
        // servers never send.
        if (!Request.FindHeader("Expect")) {
            curl_slist* next = curl_slist_append(Headers, "Expect:");
            if (!next) return "out of memory for headers";
            Headers = next;
        }
        auto ms = static_cast<long>(std::ceil(Request.TimeoutSeconds * 1000.0));
        bool ok = true;
        auto set = [&](CURLoption o, auto v) { ok = ok && curl_easy_setopt(Easy, o, v) == CURLE_OK; };
        set(CURLOPT_URL, Request.Url.c_str());
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 0L);
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDS, Request.Body.data());
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Request.Body.size()));
        set(CURLOPT_HTTPHEADER, Headers);
        set(CURLOPT_USERAGENT, settings.UserAgent.c_str());
        set(CURLOPT_TIMEOUT_MS, ms);
        set(CURLOPT_CONNECTTIMEOUT_MS, ms);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!settings.CaFile.empty()) {
            set(CURLOPT_CAINFO, settings.CaFile.c_str());
            // The named file replaces the system's certificates, it does not
            // add to them.
            set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        }
        set(CURLOPT_ERRORBUFFER, Error);
        MaxReplyBytes = settings.MaxReplyBytes;
        // A stated length past the limit is refused before the body comes.
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxReplyBytes));
        set(CURLOPT_WRITEFUNCTION, &Transfer::Append);
        set(CURLOPT_WRITEDATA, this);
        set(CURLOPT_PRIVATE, this);
        return ok ? std::string() : "the transport refused an option";
    }

    HttpResponse Finish(CURLcode code) {
        HttpResponse r;
        double total = 0;
        curl_easy_getinfo(Easy, CURLINFO_TOTAL_TIME, &total);
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(Easy, CURLINFO_RESPONSE_CODE, &status);
            r.Status = static_cast<int>(status);
            r.Body = std::move(Received);
            r.Classify(Request.ExpectJson);
        } else if (TooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            long status = 0;
            curl_easy_getinfo(Easy, CURLINFO_RESPONSE_CODE, &status);
            r.Status = static_cast<int>(status);
            r.Outcome = HttpOutcome::ReplyTooLarge;
            r.Message = "the reply is larger than the limit of " + std::to_string(MaxReplyBytes) + " bytes";
            Received.clear();
            Received.shrink_to_fit();
        } else {
            long osErrno = 0;
            curl_easy_getinfo(Easy, CURLINFO_OS_ERRNO, &osErrno);
            r.Outcome = OutcomeOf(code, osErrno);
            r.Message = Error[0] ? std::string(Error) : std::string(curl_easy_strerror(code));
        }
        r.ElapsedSeconds = total;
        return r;
    }
};

CurlHttpClient::CurlHttpClient(MainThreadQueue& mainThread, HttpClientSettings settings)
    : _main(mainThread), _settings(std::move(settings)) {
    InitCurlOnce();
    if (!_settings.CaFile.empty() && !std::ifstream(_settings.CaFile).good())
        Log::Error("http: the CA file '{}' cannot be read; every HTTPS request will fail its certificate check",
                   _settings.CaFile);
    _multi = curl_multi_init();
    if (!_multi) throw std::runtime_error("http: the transport could not start (curl_multi_init failed)");
    // The worker only hands this weak reference on to the jobs it posts; they
    // check it on the main thread, where the client dies.
    std::weak_ptr<bool> alive = _alive;
    _worker = std::thread([this, alive] { WorkerLoop(alive); });
}

CurlHttpClient::~CurlHttpClient() {
    _alive.reset();
    _waiting.clear();
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    curl_multi_wakeup(static_cast<CURLM*>(_multi));
    _worker.join();
    curl_multi_cleanup(static_cast<CURLM*>(_multi));
}

HttpClient::RequestId CurlHttpClient::Post(HttpRequest request, Callback onReply) {
    RequestId id = ++_nextId;
    std::weak_ptr<bool> alive = _alive;
    _waiting[id] = Waiting{request.Url, std::move(onReply)};

    std::string refused = Validate(request);
    std::unique_ptr<Transfer> t;
    if (refused.empty()) {
        t = std::make_unique<Transfer>();
        t->Id = id;
        t->Request = std::move(request);
        refused = t->Setup(_settings);
    }
    if (!refused.empty()) {
        _main.Post([this, alive, id, refused] {
            if (alive.lock()) Deliver(id, HttpResponse::Failure(HttpOutcome::InvalidRequest, refused));
        });
        return id;
    }

    _main.BeginWork();
    ++_sent;
    {
        std::lock_guard lock(_mutex);
        _incoming.push_back(std::move(t));
    }
    curl_multi_wakeup(static_cast<CURLM*>(_multi));
    return id;
}

void CurlHttpClient::Cancel(RequestId id) {
    if (_waiting.erase(id) == 0) return;
    {
        std::lock_guard lock(_mutex);
        _cancelled.push_back(id);
    }
    curl_multi_wakeup(static_cast<CURLM*>(_multi));
}

void CurlHttpClient::Deliver(RequestId id, HttpResponse response) {
    auto it = _waiting.find(id);
    if (it == _waiting.end()) return; // cancelled meanwhile
    Waiting w = std::move(it->second);
    _waiting.erase(it);
    LogReply(w.Url, response);
    // Last: the callback may destroy this client.
    if (w.OnReply) w.OnReply(std::move(response));
}

void CurlHttpClient::WorkerLoop(const std::weak_ptr<bool>& alive) {
    auto* multi = static_cast<CURLM*>(_multi);
    std::map<RequestId, std::unique_ptr<Transfer>> running;
    auto drop = [&](std::unique_ptr<Transfer>& t) {
        curl_multi_remove_handle(multi, t->Easy);
        t.reset();
        _main.PostAndEnd([] {}); // balances the BeginWork of Post
    };

    while (true) {
        std::vector<std::unique_ptr<Transfer>> incoming;
        std::vector<RequestId> cancelled;
        bool stopping;
        {
            std::lock_guard lock(_mutex);
            incoming.swap(_incoming);
            cancelled.swap(_cancelled);
            stopping = _stopping;
        }
        for (auto& t : incoming) {
            if (stopping) {
                t.reset();
                _main.PostAndEnd([] {});
                continue;
            }
            curl_multi_add_handle(multi, t->Easy);
            running[t->Id] = std::move(t);
        }
        if (stopping) break;
        for (RequestId id : cancelled) {
            auto it = running.find(id);
            if (it == running.end()) continue; // already answered
            drop(it->second);
            running.erase(it);
        }

        int active = 0;
        curl_multi_perform(multi, &active);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* done = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&done));
            CURLcode code = msg->data.result;
            auto it = running.find(done->Id);
            HttpResponse response = done->Finish(code);
            RequestId id = done->Id;
            curl_multi_remove_handle(multi, done->Easy);
            running.erase(it);
            _main.PostAndEnd([this, alive, id, response = std::move(response)]() mutable {
                if (alive.lock()) Deliver(id, std::move(response));
            });
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }

    for (auto& [id, t] : running) drop(t);
}

} // namespace engine
