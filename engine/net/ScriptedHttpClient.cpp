#include "engine/net/ScriptedHttpClient.h"

#include "engine/core/MainThreadQueue.h"

namespace engine {

ScriptedHttpClient::ScriptedHttpClient(MainThreadQueue& mainThread) : _main(mainThread) {}

ScriptedHttpClient::~ScriptedHttpClient() = default;

void ScriptedHttpClient::Answer(const std::string& url, HttpResponse reply) {
    _standing[url] = [reply](const HttpRequest&) { return reply; };
}

void ScriptedHttpClient::AnswerWith(const std::string& url, Responder responder) {
    _standing[url] = std::move(responder);
}

void ScriptedHttpClient::AnswerOnce(const std::string& url, HttpResponse reply) {
    _once[url].push_back(std::move(reply));
}

HttpResponse ScriptedHttpClient::AnswerFor(const HttpRequest& request) {
    HttpResponse reply;
    if (auto q = _once.find(request.Url); q != _once.end() && !q->second.empty()) {
        reply = std::move(q->second.front());
        q->second.pop_front();
    } else if (auto s = _standing.find(request.Url); s != _standing.end()) {
        reply = s->second(request);
    } else {
        return HttpResponse::Failure(HttpOutcome::HostUnreachable,
                                     "no scripted answer for " + LoggableUrl(request.Url));
    }
    if (reply.Status > 0) reply.Classify(request.ExpectJson);
    return reply;
}

HttpClient::RequestId ScriptedHttpClient::Post(HttpRequest request, Callback onReply) {
    RequestId id = ++_nextId;
    _waiting[id] = Waiting{request.Url, std::move(onReply)};
    HttpResponse reply;
    if (std::string refused = Validate(request); !refused.empty()) {
        reply = HttpResponse::Failure(HttpOutcome::InvalidRequest, refused);
    } else {
        // Answered now, delivered at the next drain: the table is read in the
        // order requests were made, whatever the order of delivery.
        reply = AnswerFor(request);
        _requests.push_back(std::move(request));
    }
    std::weak_ptr<bool> alive = _alive;
    _main.Post([this, alive, id, reply = std::move(reply)]() mutable {
        if (!alive.lock()) return;
        auto it = _waiting.find(id);
        if (it == _waiting.end()) return;
        Waiting w = std::move(it->second);
        _waiting.erase(it);
        LogReply(w.Url, reply);
        if (w.OnReply) w.OnReply(std::move(reply));
    });
    return id;
}

void ScriptedHttpClient::Cancel(RequestId id) { _waiting.erase(id); }

} // namespace engine
