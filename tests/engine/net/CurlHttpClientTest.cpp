// The HTTP client against a real server on the loopback: every way an
// exchange ends is its own outcome, requests arrive as sent, replies run on
// the main thread, and nothing runs once a request or the client is gone.
#include "NetTestSupport.h"
#include "support/LoopbackHttpServer.h"

#include "engine/core/Engine.h"
#include "engine/net/CurlHttpClient.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace nettest;
using testsupport::LoopbackHttpServer;
using testsupport::LoopbackReply;
using testsupport::LoopbackRequest;
using Action = LoopbackReply::Action;

namespace {

class CurlHttpClientTest : public NetTest {
protected:
    /// The server answers each path as the test says (default: 200 {"ok":true}).
    LoopbackReply Route(const LoopbackRequest& r) {
        std::lock_guard lock(routesMutex);
        auto it = routes.find(r.Path);
        return it == routes.end() ? LoopbackReply::Json(R"({"ok":true})") : it->second;
    }
    void SetRoute(const std::string& path, LoopbackReply reply) {
        std::lock_guard lock(routesMutex);
        routes[path] = std::move(reply);
    }

    std::mutex routesMutex;
    std::map<std::string, LoopbackReply> routes;
    LoopbackHttpServer server{[this](const LoopbackRequest& r) { return Route(r); }};
    std::unique_ptr<CurlHttpClient> client = std::make_unique<CurlHttpClient>(queue);
};

struct OutcomeRow {
    const char* Name;
    std::function<std::string(const LoopbackHttpServer&)> Url;
    std::optional<LoopbackReply> Reply; // for the row's own path on the server
    bool ExpectJson;
    double Timeout;
    HttpOutcome Outcome;
    int Status;
    std::string Body;
};

std::string Path(const LoopbackHttpServer& s, const char* p) { return s.Url(p); }

} // namespace

TEST_F(CurlHttpClientTest, EachWayAnExchangeEndsIsItsOwnLoggedOutcome) {
    const std::vector<OutcomeRow> rows = {
        {"200 JSON", [](auto& s) { return Path(s, "/json"); }, LoopbackReply::Json(R"({"a":1})"), true, 5,
         HttpOutcome::Ok, 200, R"({"a":1})"},
        {"201 text, JSON not asked", [](auto& s) { return Path(s, "/text"); }, LoopbackReply::Text("fine", 201),
         false, 5, HttpOutcome::Ok, 201, "fine"},
        {"500", [](auto& s) { return Path(s, "/fail"); }, LoopbackReply::Json(R"({"error":"x"})", 500), true, 5,
         HttpOutcome::HttpError, 500, R"({"error":"x"})"},
        {"404 without JSON asked", [](auto& s) { return Path(s, "/missing"); }, LoopbackReply::Text("no", 404), false,
         5, HttpOutcome::HttpError, 404, "no"},
        {"not JSON", [](auto& s) { return Path(s, "/garbage"); }, LoopbackReply::Text("<html>oops"), true, 5,
         HttpOutcome::NotJson, 200, "<html>oops"},
        {"empty body, JSON asked", [](auto& s) { return Path(s, "/empty"); }, LoopbackReply::Json(""), true, 5,
         HttpOutcome::NotJson, 200, ""},
        {"refused port", [](auto&) { return "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::UnusedPort()) + "/"; },
         std::nullopt, true, 5, HttpOutcome::ConnectionRefused, 0, ""},
        {"name that does not resolve", [](auto&) { return std::string("http://tambrell-test.invalid/api"); },
         std::nullopt, true, 3, HttpOutcome::HostUnreachable, 0, ""},
        {"server never answers", [](auto& s) { return Path(s, "/hang"); }, LoopbackReply::Of(Action::Hang), true,
         0.3, HttpOutcome::TimedOut, 0, ""},
        {"reset mid-reply", [](auto& s) { return Path(s, "/reset"); },
         [] { auto r = LoopbackReply::Of(Action::ResetMidReply); r.Body = R"({"par)"; return r; }(), true, 5,
         HttpOutcome::ConnectionReset, 0, ""},
        {"closed before replying", [](auto& s) { return Path(s, "/close"); },
         LoopbackReply::Of(Action::CloseWithoutReply), true, 5, HttpOutcome::ConnectionReset, 0, ""},
    };
    std::uint64_t sent = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        auto url = row.Url(server);
        if (row.Reply) SetRoute(url.substr(url.find('/', 8)), *row.Reply);
        auto req = Request(url, row.Timeout);
        req.ExpectJson = row.ExpectJson;
        std::string outcomeLine = std::string(HttpOutcomeName(row.Outcome)) + ": ";
        int warningsBefore = log->Count(LogLevel::Warning, outcomeLine);
        HttpResponse r = Send(*client, req);
        EXPECT_EQ(r.Outcome, row.Outcome) << HttpOutcomeName(r.Outcome) << ": " << r.Message;
        EXPECT_EQ(r.Status, row.Status);
        EXPECT_EQ(r.Body, row.Body);
        EXPECT_FALSE(r.Message.empty());
        if (row.Outcome == HttpOutcome::Ok && row.ExpectJson) {
            EXPECT_EQ(r.Json["a"], 1);
        }
        if (row.Outcome != HttpOutcome::Ok) {
            EXPECT_EQ(log->Count(LogLevel::Warning, outcomeLine), warningsBefore + 1) << log->All();
        }
        EXPECT_EQ(client->RequestsSent(), ++sent);
    }
    EXPECT_EQ(client->PendingRequests(), 0u);
    ExpectNoSecretsLogged();
}

TEST_F(CurlHttpClientTest, AReplyPastTheSizeLimitStopsTheTransferAndFails) {
    constexpr std::size_t LIMIT = 64 * 1024;
    HttpClientSettings settings;
    settings.MaxReplyBytes = LIMIT;
    CurlHttpClient limited(queue, settings);
    auto json = [](std::size_t size) { return "\"" + std::string(size - 2, 'x') + "\""; };
    struct Row {
        const char* Name;
        LoopbackReply Reply;
        HttpOutcome Outcome;
    };
    auto unsized = [&](std::size_t size) {
        auto r = LoopbackReply::Json(json(size));
        r.Do = Action::Unsized;
        return r;
    };
    const Row rows[] = {
        {"stated length at the limit", LoopbackReply::Json(json(LIMIT)), HttpOutcome::Ok},
        {"stated length one byte past", LoopbackReply::Json(json(LIMIT + 1)), HttpOutcome::ReplyTooLarge},
        {"no stated length, at the limit", unsized(LIMIT), HttpOutcome::Ok},
        // Far past: the transfer must stop at the limit, not read it all.
        {"no stated length, far past", unsized(64 * LIMIT), HttpOutcome::ReplyTooLarge},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        SetRoute("/big", row.Reply);
        auto req = Request(server.Url("/big"));
        req.Headers.push_back({"Connection", "close"});
        HttpResponse r = Send(limited, req);
        EXPECT_EQ(r.Outcome, row.Outcome) << HttpOutcomeName(r.Outcome) << ": " << r.Message;
        if (row.Outcome == HttpOutcome::Ok) {
            EXPECT_EQ(r.Body.size(), LIMIT);
        } else {
            EXPECT_TRUE(r.Body.empty());
            EXPECT_NE(r.Message.find(std::to_string(LIMIT)), std::string::npos) << r.Message;
        }
    }
    // The default client takes what the game's replies can be.
    EXPECT_EQ(HttpClientSettings{}.MaxReplyBytes, 4u * 1024 * 1024);
}

TEST_F(CurlHttpClientTest, HeadersAndBodyArriveAsSent) {
    HttpRequest req = Request(server.Url("/api/v2/request?x=1"));
    req.Headers.push_back({"X-Game-Id", "tambrell-test"});
    std::string body(3000, 'b');
    body[10] = '\0'; // binary safe: the length is sent, not a C string
    body += SECRET_BODY;
    req.Body = body;

    HttpResponse r = Send(*client, req);
    ASSERT_TRUE(r.IsOk()) << r.Message;
    auto got = server.Requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Method, "POST");
    EXPECT_EQ(got[0].Path, "/api/v2/request?x=1");
    EXPECT_EQ(got[0].Header("Authorization"), SECRET_AUTHORIZATION);
    EXPECT_EQ(got[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(got[0].Header("X-Game-Id"), "tambrell-test");
    EXPECT_FALSE(got[0].HasHeader("Expect")) << "a large body must not wait for 100-continue";
    EXPECT_EQ(got[0].Body, body);
    ExpectNoSecretsLogged();
}

TEST_F(CurlHttpClientTest, InvalidRequestsAreRefusedWithoutLeavingTheMachine) {
    struct Row {
        const char* Name;
        std::function<void(HttpRequest&)> Spoil;
        const char* Names;
    };
    const std::vector<Row> rows = {
        {"other scheme", [](HttpRequest& r) { r.Url = "ftp://127.0.0.1/"; }, "http:// or https://"},
        {"no scheme", [](HttpRequest& r) { r.Url = "127.0.0.1:8080/api"; }, "http:// or https://"},
        {"no host", [](HttpRequest& r) { r.Url = "https://"; }, "no host"},
        {"zero time-out", [](HttpRequest& r) { r.TimeoutSeconds = 0; }, "time-out"},
        {"line break in a header value", [](HttpRequest& r) { r.Headers.push_back({"X-A", "1\r\nX-Injected: 2"}); },
         "'X-A'"},
        {"colon in a header name", [](HttpRequest& r) { r.Headers.push_back({"X:A", "1"}); }, "'X:A'"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        HttpRequest req = Request(server.Url("/"));
        row.Spoil(req);
        HttpResponse r = Send(*client, req);
        EXPECT_EQ(r.Outcome, HttpOutcome::InvalidRequest);
        EXPECT_NE(r.Message.find(row.Names), std::string::npos) << r.Message;
    }
    EXPECT_EQ(client->RequestsSent(), 0u);
    EXPECT_EQ(server.ConnectionsAccepted(), 0);
    ExpectNoSecretsLogged();

    EXPECT_TRUE(Send(*client, Request(server.Url("/"))).IsOk());
    EXPECT_EQ(client->RequestsSent(), 1u);
}

TEST_F(CurlHttpClientTest, AHeadlessFrameWaitsForTheReplyAndRunsItOnTheMainThread) {
    client.reset(); // this test's client posts to the engine's queue
    Engine engine;
    CurlHttpClient engineClient(engine.MainThread());
    auto d = PostTracked(engineClient, Request(server.Url("/")));
    EXPECT_EQ(d->Calls, 0);
    engine.RunFrame();
    ASSERT_EQ(d->Calls, 1) << "a deterministic headless frame waits for the reply";
    EXPECT_EQ(d->Thread, std::this_thread::get_id());
    EXPECT_TRUE(d->Response->IsOk());
}

TEST_F(CurlHttpClientTest, TaskFormCompletesWithTheReply) {
    SetRoute("/json", LoopbackReply::Json(R"({"a":2})"));
    HttpRequest req = Request(server.Url("/json"));
    req.ExpectJson = true;
    Task<HttpResponse> task = client->PostAsync(req);
    EXPECT_FALSE(task.IsDone());
    ASSERT_TRUE(queue.DrainAll(20));
    ASSERT_TRUE(task.IsDone());
    EXPECT_EQ(task.Result().Json["a"], 2);
}

TEST_F(CurlHttpClientTest, ASlowServerDoesNotHoldBackOtherRequests) {
    SetRoute("/hang", LoopbackReply::Of(Action::Hang));
    HttpClient::RequestId slowId = 0;
    auto slow = PostTracked(*client, Request(server.Url("/hang"), 30), &slowId);
    ASSERT_TRUE(LoopbackHttpServer::WaitFor([&] { return server.Requests().size() == 1; }, 10));
    auto fast = PostTracked(*client, Request(server.Url("/")));
    ASSERT_TRUE(LoopbackHttpServer::WaitFor([&] {
        queue.Drain();
        return fast->Calls == 1;
    }, 10));
    EXPECT_TRUE(fast->Response->IsOk());
    EXPECT_EQ(slow->Calls, 0);
    client->Cancel(slowId);
}

TEST_F(CurlHttpClientTest, CancelDropsTheReplyAndAbandonsTheExchange) {
    SetRoute("/hang", LoopbackReply::Of(Action::Hang));
    HttpClient::RequestId id = 0;
    auto d = PostTracked(*client, Request(server.Url("/hang"), 30), &id);
    ASSERT_TRUE(LoopbackHttpServer::WaitFor([&] { return server.Requests().size() == 1; }, 10));
    client->Cancel(id);
    EXPECT_EQ(client->PendingRequests(), 0u);
    EXPECT_TRUE(queue.DrainAll(10)) << "the cancelled request still counts as outstanding work";
    EXPECT_EQ(queue.OutstandingWork(), 0);
    EXPECT_TRUE(LoopbackHttpServer::WaitFor([&] { return server.ConnectionsClosedByPeer() == 1; }, 10))
        << "the connection stayed open";
    EXPECT_EQ(d->Calls, 0);
    client->Cancel(id); // twice: nothing more
}

TEST_F(CurlHttpClientTest, DestroyingTheClientCancelsPendingRequests) {
    SetRoute("/hang", LoopbackReply::Of(Action::Hang));
    std::vector<std::shared_ptr<Delivery>> pending;
    for (int i = 0; i < 3; ++i) pending.push_back(PostTracked(*client, Request(server.Url("/hang"), 30)));
    ASSERT_TRUE(LoopbackHttpServer::WaitFor([&] { return server.Requests().size() == 3; }, 10));
    client.reset();
    EXPECT_EQ(queue.OutstandingWork(), 0);
    queue.Drain();
    for (auto& d : pending) EXPECT_EQ(d->Calls, 0);
    EXPECT_TRUE(LoopbackHttpServer::WaitFor([&] { return server.ConnectionsClosedByPeer() == 3; }, 10));
}

TEST_F(CurlHttpClientTest, AReplyQueuedBeforeTheClientWentAwayDoesNothing) {
    auto d = PostTracked(*client, Request(server.Url("/")));
    ASSERT_TRUE(LoopbackHttpServer::WaitFor([&] { return queue.Pending() == 1; }, 10));
    client.reset();
    EXPECT_EQ(queue.Drain(), 1u);
    EXPECT_EQ(d->Calls, 0);
}

TEST_F(CurlHttpClientTest, AReplyMayDestroyTheClientWhileOthersAreQueued) {
    int calls = 0;
    auto destroyOnReply = [&](HttpResponse) {
        ++calls;
        client.reset();
    };
    client->Post(Request(server.Url("/")), destroyOnReply);
    client->Post(Request(server.Url("/")), destroyOnReply);
    ASSERT_TRUE(LoopbackHttpServer::WaitFor([&] { return queue.Pending() == 2; }, 10));
    queue.Drain();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(client, nullptr);
}
