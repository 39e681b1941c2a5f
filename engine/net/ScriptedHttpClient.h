#pragma once
// An HttpClient that answers from a table instead of the network, for tests
// of the code that calls the client. It delivers like the real client (on the
// main thread, in the next drain of the queue), validates and logs the same
// way, and keeps every request it was sent.
//
// Answers are looked up by exact address: first the one-time answers queued
// for it (oldest first), then its standing answer. An address with no answer
// gets HostUnreachable, as a host that does not exist would.

#include "engine/net/HttpClient.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace engine {

class MainThreadQueue;

class ScriptedHttpClient final : public HttpClient {
public:
    using Responder = std::function<HttpResponse(const HttpRequest&)>;

    explicit ScriptedHttpClient(MainThreadQueue& mainThread);
    ~ScriptedHttpClient() override;

    /// Every later request to `url` gets `reply`. A reply made with
    /// HttpResponse::Reply is classified per request (status, JSON expected);
    /// one made with HttpResponse::Failure is delivered as it is.
    void Answer(const std::string& url, HttpResponse reply);
    /// As Answer, computed from each request (a fake server).
    void AnswerWith(const std::string& url, Responder responder);
    /// The next request to `url` gets `reply`, before any standing answer.
    void AnswerOnce(const std::string& url, HttpResponse reply);

    RequestId Post(HttpRequest request, Callback onReply) override;
    void Cancel(RequestId id) override;
    std::uint64_t RequestsSent() const override { return _requests.size(); }
    std::size_t PendingRequests() const override { return _waiting.size(); }

    /// Every request sent, in order (requests refused locally excluded).
    const std::vector<HttpRequest>& Requests() const { return _requests; }

private:
    struct Waiting {
        std::string Url;
        Callback OnReply;
    };
    HttpResponse AnswerFor(const HttpRequest& request);

    MainThreadQueue& _main;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::map<std::string, Responder> _standing;
    std::map<std::string, std::deque<HttpResponse>> _once;
    std::map<RequestId, Waiting> _waiting;
    std::vector<HttpRequest> _requests;
    RequestId _nextId = 0;
};

} // namespace engine
