// The scripted client that tests of callers use: answers from its table in
// the order requests are made, classifies replies as the real client does,
// delivers on the main thread at the next drain and keeps what it was sent.
#include "NetTestSupport.h"

#include "engine/net/ScriptedHttpClient.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace nettest;

namespace {

class ScriptedHttpClientTest : public NetTest {
protected:
    ScriptedHttpClient client{queue};
    const std::string url = "https://game.example/api/v2/request";
};

} // namespace

TEST_F(ScriptedHttpClientTest, AnswersOnceFirstThenTheStandingAnswerThenUnknownHosts) {
    client.Answer(url, HttpResponse::Reply(200, R"({"n":0})"));
    client.AnswerOnce(url, HttpResponse::Reply(500, "down"));
    client.AnswerOnce(url, HttpResponse::Failure(HttpOutcome::TimedOut, "scripted time-out"));

    struct Row {
        std::string Url;
        bool ExpectJson;
        HttpOutcome Outcome;
        int Status;
    };
    const Row rows[] = {
        {url, true, HttpOutcome::HttpError, 500},
        {url, true, HttpOutcome::TimedOut, 0},
        {url, true, HttpOutcome::Ok, 200},
        {url, true, HttpOutcome::Ok, 200}, // the standing answer stays
        {"https://other.example/", true, HttpOutcome::HostUnreachable, 0},
    };
    for (const auto& row : rows) {
        auto req = Request(row.Url);
        req.ExpectJson = row.ExpectJson;
        HttpResponse r = Send(client, req);
        EXPECT_EQ(r.Outcome, row.Outcome) << HttpOutcomeName(r.Outcome) << " " << r.Message;
        EXPECT_EQ(r.Status, row.Status);
        if (r.IsOk()) {
            EXPECT_EQ(r.Json["n"], 0);
        }
    }
    EXPECT_EQ(client.RequestsSent(), 5u);
    ExpectNoSecretsLogged();
}

TEST_F(ScriptedHttpClientTest, RepliesAreClassifiedPerRequestLikeTheRealClient) {
    client.Answer(url, HttpResponse::Reply(200, "not json"));
    auto asJson = Request(url);
    asJson.ExpectJson = true;
    EXPECT_EQ(Send(client, asJson).Outcome, HttpOutcome::NotJson);
    auto asText = Request(url);
    EXPECT_EQ(Send(client, asText).Outcome, HttpOutcome::Ok);
}

TEST_F(ScriptedHttpClientTest, KeepsRequestsAndLetsAResponderReadThem) {
    client.AnswerWith(url, [](const HttpRequest& r) {
        return HttpResponse::Reply(200, nlohmann::json{{"echo", r.Body}}.dump());
    });
    auto req = Request(url);
    req.Body = R"({"type":"utility.get_time"})";
    req.ExpectJson = true;
    HttpResponse r = Send(client, req);
    EXPECT_EQ(r.Json["echo"], req.Body);
    ASSERT_EQ(client.Requests().size(), 1u);
    EXPECT_EQ(*client.Requests()[0].FindHeader("authorization"), SECRET_AUTHORIZATION);
}

TEST_F(ScriptedHttpClientTest, RefusedRequestsAreNotSentAndCancelledOnesNeverAnswer) {
    client.Answer(url, HttpResponse::Reply(200, "{}"));
    auto bad = Request("file:///etc/passwd");
    EXPECT_EQ(Send(client, bad).Outcome, HttpOutcome::InvalidRequest);
    EXPECT_EQ(client.RequestsSent(), 0u);

    HttpClient::RequestId id = 0;
    auto d = PostTracked(client, Request(url), &id);
    client.Cancel(id);
    queue.Drain();
    EXPECT_EQ(d->Calls, 0);
    EXPECT_EQ(client.PendingRequests(), 0u);
}
