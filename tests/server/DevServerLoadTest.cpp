// The development server under a burst, on the loopback only: 200 connections
// that open and send nothing, and 1 000 valid requests sent at once, each on
// a connection of its own. Every request must be answered, correctly, within
// 2 s of being sent; idle connections must not hold the others up.
//
// The client is a small non-blocking TLS loop of its own on one shared
// context, with the session of a first exchange resumed: a general-purpose
// client sets up a fresh TLS context per connection, and on a 2-core machine
// a thousand of those cost the test more time than the server takes.
#include "tests/server/DevServerProcess.h"

#include "server/RequestManager.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

namespace {

using devservertest::DevServerProcess;
using devservertest::TestConfig;
using nlohmann::json;

constexpr int IDLE_CONNECTIONS = 200;
constexpr int REQUESTS = 1000;
constexpr double ANSWER_WITHIN_SECONDS = 2.0;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int Connect(int port, bool blocking) {
    int fd = ::socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// One request on a connection of its own, driven step by step.
struct Exchange {
    enum class Stage { Connecting, Handshaking, Writing, Reading, Done, Failed };
    int Fd = -1;
    SSL* Ssl = nullptr;
    Stage At = Stage::Connecting;
    bool WantWrite = true;
    std::size_t Sent = 0;
    std::string Reply;
    double StartedAt = 0, DoneAt = 0;

    ~Exchange() {
        if (Ssl) SSL_free(Ssl);
        if (Fd >= 0) ::close(Fd);
    }
    bool Finished() const { return At == Stage::Done || At == Stage::Failed; }

    /// The whole reply is in: headers and as many bytes as they announce.
    bool Complete() const {
        auto end = Reply.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        auto at = Reply.find("Content-Length: ");
        if (at == std::string::npos || at > end) return false;
        return Reply.size() >= end + 4 + std::stoul(Reply.substr(at + 16));
    }

    void Step(SSL_CTX* ctx, SSL_SESSION* session, const std::string& request) {
        if (At == Stage::Connecting) {
            int error = 0;
            socklen_t size = sizeof error;
            if (::getsockopt(Fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return Fail();
            Ssl = SSL_new(ctx);
            SSL_set_fd(Ssl, Fd);
            if (session) SSL_set_session(Ssl, session);
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(Ssl), "127.0.0.1");
            SSL_set_connect_state(Ssl);
            At = Stage::Handshaking;
        }
        for (;;) {
            int r = 1;
            if (At == Stage::Handshaking) {
                r = SSL_do_handshake(Ssl);
                if (r == 1) At = Stage::Writing;
            } else if (At == Stage::Writing) {
                r = SSL_write(Ssl, request.data() + Sent, static_cast<int>(request.size() - Sent));
                if (r > 0 && (Sent += static_cast<std::size_t>(r)) == request.size()) At = Stage::Reading;
            } else if (At == Stage::Reading) {
                char buffer[4096];
                r = SSL_read(Ssl, buffer, sizeof buffer);
                if (r > 0) Reply.append(buffer, static_cast<std::size_t>(r));
                if (Complete()) {
                    DoneAt = Now();
                    At = Stage::Done;
                    return;
                }
            } else {
                return;
            }
            if (r <= 0) {
                int e = SSL_get_error(Ssl, r);
                if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
                    WantWrite = e == SSL_ERROR_WANT_WRITE;
                    return;
                }
                return Fail();
            }
        }
    }
    void Fail() {
        At = Stage::Failed;
        DoneAt = Now();
    }
};

/// Runs every exchange until each is done or failed, or `seconds` have passed.
void Drive(std::vector<std::unique_ptr<Exchange>>& exchanges, SSL_CTX* ctx, SSL_SESSION* session,
           const std::string& request, double seconds) {
    double deadline = Now() + seconds;
    std::vector<pollfd> fds;
    std::vector<Exchange*> waiting;
    while (Now() < deadline) {
        fds.clear();
        waiting.clear();
        for (auto& x : exchanges) {
            if (x->Finished()) continue;
            fds.push_back({x->Fd, static_cast<short>(x->WantWrite ? POLLOUT : POLLIN), 0});
            waiting.push_back(x.get());
        }
        if (waiting.empty()) return;
        if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            if (waiting[i]->At == Exchange::Stage::Connecting) waiting[i]->WantWrite = false;
            waiting[i]->Step(ctx, session, request);
        }
    }
}

/// A plain TCP connection to the port that never says a word.
int OpenIdle(int port) { return Connect(port, true); }

} // namespace

TEST(DevServerLoadTest, ABurstOfRequestsBesideIdleConnectionsIsAnsweredWithinTwoSeconds) {
    // Both ends hold over a thousand descriptors; the server inherits the limit.
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_max < 2 * (IDLE_CONNECTIONS + REQUESTS) + 100) {
        GTEST_SKIP() << "the system allows only " << files.rlim_max << " open files";
    }

    auto root = std::filesystem::temp_directory_path() / ("tambrell-devserver-load-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    TestConfig config;
    // Every connection here comes from 127.0.0.1: the limit per address is
    // raised to what the test holds at once (the idle ones, the burst, the
    // first exchange while it closes) and a margin.
    const std::string perAddress = std::to_string(IDLE_CONNECTIONS + REQUESTS + 16);
    DevServerProcess server(root, config.ToJson(), {"--max-connections-per-address", perAddress}, "warning");

    std::vector<int> idle;
    for (int i = 0; i < IDLE_CONNECTIONS; ++i) {
        int fd = OpenIdle(server.Port());
        ASSERT_GE(fd, 0) << "idle connection " << i;
        idle.push_back(fd);
    }

    json inner = {{"req_type", "utility.get_time"}, {"game_id", config.GameId}};
    const std::string body =
        json{{"game_id", config.GameId}, {"data", *tambrell::Encryption::EncryptAES(inner.dump(), config.ServerKey)}}
            .dump();
    const std::string request =
        "POST /api/v2/request HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
        "\r\nAuthorization: " + tambrell::RequestManager::GetAuthString(config.AuthUsername, config.AuthPassword) +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;

    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    ASSERT_EQ(SSL_CTX_load_verify_locations(ctx, server.CertFile().c_str(), nullptr), 1);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT);

    // One exchange first: its session is the one the burst resumes.
    SSL_SESSION* session = nullptr;
    {
        std::vector<std::unique_ptr<Exchange>> warm;
        warm.push_back(std::make_unique<Exchange>());
        warm[0]->Fd = Connect(server.Port(), false);
        Drive(warm, ctx, nullptr, request, 10);
        ASSERT_EQ(warm[0]->At, Exchange::Stage::Done) << warm[0]->Reply;
        session = SSL_get1_session(warm[0]->Ssl);
    }

    std::vector<std::unique_ptr<Exchange>> burst;
    for (int i = 0; i < REQUESTS; ++i) {
        burst.push_back(std::make_unique<Exchange>());
        burst.back()->StartedAt = Now();
        burst.back()->Fd = Connect(server.Port(), false);
        ASSERT_GE(burst.back()->Fd, 0) << "request " << i;
    }
    // Bounds the test; the check below is the 2 s.
    Drive(burst, ctx, session, request, 15);

    int answered = 0, late = 0;
    double slowest = 0;
    for (auto& x : burst) {
        if (x->At != Exchange::Stage::Done || x->Reply.rfind("HTTP/1.1 200", 0) != 0) continue;
        auto reply = json::parse(x->Reply.substr(x->Reply.find("\r\n\r\n") + 4), nullptr, false);
        if (!reply.is_object() || reply.value("error", -1) != 0) continue;
        ++answered;
        double seconds = x->DoneAt - x->StartedAt;
        slowest = std::max(slowest, seconds);
        if (seconds > ANSWER_WITHIN_SECONDS) ++late;
    }
    burst.clear();
    SSL_SESSION_free(session);
    SSL_CTX_free(ctx);
    for (int fd : idle) ::close(fd);

    std::printf("%d of %d answered, the slowest in %.3f s\n", answered, REQUESTS, slowest);
    EXPECT_EQ(answered, REQUESTS);
    EXPECT_EQ(late, 0) << "the slowest answer took " << slowest << " s";
    EXPECT_EQ(server.Stop(), 0) << server.Log();
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(root);
}
