#pragma once
// Shared by the HTTP client tests: a fixture with a main-thread queue, a log
// capture at the most detailed level, and a helper that sends one request and
// waits (bounded) for its reply.

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

namespace nettest {

// Values that must never reach a log line.
inline const std::string SECRET_AUTHORIZATION = "Basic c2VjcmV0LXVzZXI6aHVudGVyMg==";
inline const std::string SECRET_BODY = "{\"password\":\"body-marker-7731\"}";

struct Delivery {
    std::optional<engine::HttpResponse> Response;
    std::thread::id Thread;
    int Calls = 0;
};

class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        _level = engine::Log::Level();
        engine::Log::SetLevel(engine::LogLevel::Trace);
        log = std::make_unique<engine::LogCapture>();
    }
    void TearDown() override {
        log.reset();
        engine::Log::SetLevel(_level);
    }

    static engine::HttpRequest Request(std::string url, double timeout = 5) {
        engine::HttpRequest r;
        r.Url = std::move(url);
        r.Headers = {{"Authorization", SECRET_AUTHORIZATION}, {"Content-Type", "application/json"}};
        r.Body = SECRET_BODY;
        r.TimeoutSeconds = timeout;
        return r;
    }

    /// Posts and returns the delivery record; the callback writes into it.
    std::shared_ptr<Delivery> PostTracked(engine::HttpClient& client, engine::HttpRequest request,
                                          engine::HttpClient::RequestId* id = nullptr) {
        auto d = std::make_shared<Delivery>();
        auto rid = client.Post(std::move(request), [d](engine::HttpResponse r) {
            d->Response = std::move(r);
            d->Thread = std::this_thread::get_id();
            ++d->Calls;
        });
        if (id) *id = rid;
        return d;
    }

    /// Sends one request and drains the queue until its reply has run.
    engine::HttpResponse Send(engine::HttpClient& client, engine::HttpRequest request) {
        auto d = PostTracked(client, std::move(request));
        EXPECT_EQ(d->Calls, 0) << "the reply ran inside Post";
        EXPECT_TRUE(queue.DrainAll(20)) << "no reply within 20 s";
        EXPECT_EQ(d->Calls, 1);
        EXPECT_EQ(d->Thread, std::this_thread::get_id()) << "the reply ran off the main thread";
        return d->Response.value_or(engine::HttpResponse{});
    }

    void ExpectNoSecretsLogged() const {
        std::string all = log->All();
        EXPECT_EQ(all.find(SECRET_AUTHORIZATION), std::string::npos) << all;
        EXPECT_EQ(all.find("body-marker-7731"), std::string::npos) << all;
        EXPECT_EQ(all.find("hunter2"), std::string::npos) << all;
    }

    engine::MainThreadQueue queue;
    std::unique_ptr<engine::LogCapture> log;

private:
    engine::LogLevel _level = engine::LogLevel::Info;
};

} // namespace nettest
