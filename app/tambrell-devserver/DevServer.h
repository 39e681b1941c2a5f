#pragma once
// The development game-manager and content server: both endpoints the game
// talks to, over HTTPS, with its own configuration, storage and faults.
//
//   POST /api/v2/request   game manager: Basic auth, game id, enciphered envelope
//   POST /api/v1/request   content: Basic auth, plain JSON ("get_privacy")
//   POST /admin/fault      loopback only: {"type": "...", "fault": "status=500"}, {"type": "...", "fault": null},
//                          or {"clear": true}
//   GET  /admin/health     loopback only: status, request count, the connection limit per address and the
//                          connections it refused, current faults
//
// Game-manager answers are always HTTP 200 with an envelope whose "error"
// carries the code (a fault may say otherwise): bad Basic credentials, an
// unknown game id or a bad ID token give AuthError, an envelope or inner
// record that is not JSON gives JSON, one that is JSON but of the wrong shape
// (or does not decipher) gives WrongBodyData, an unknown request type
// RequestTypeNotFound, a storage failure DatabaseError. Requests that use a
// server token answer AuthError for a token the server never issued (or one
// issued to another user) and TokenExpired once its lifetime has passed;
// "auth.refresh_token" renews a known token, expired or not, and retires it.

#include "app/tambrell-devserver/ConnectionLimit.h"
#include "app/tambrell-devserver/DevServerConfig.h"
#include "app/tambrell-devserver/FaultTable.h"
#include "app/tambrell-devserver/ProfileStore.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace tambrell::devserver {

class DevServer {
public:
    struct Options {
        DevServerConfig Config;
        std::filesystem::path DataDir;
        std::string Bind = "127.0.0.1";
        int Port = 0; ///< 0: any free port
        /// Both empty: the self-signed pair in the data folder, made on first start.
        std::filesystem::path CertFile;
        std::filesystem::path KeyFile;
        /// Connections one client address may hold open at once (at least 1).
        std::size_t MaxConnectionsPerAddress = ConnectionLimit::DEFAULT_PER_ADDRESS;
    };

    /// Prepares the data folder (certificate, database, default policy text).
    /// Throws std::runtime_error naming what failed.
    explicit DevServer(Options options);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    /// Binds and serves on a thread of its own; returns the bound port.
    /// Throws std::runtime_error when the address cannot be bound.
    int Start();
    /// Stops serving and waits for the serving thread. Safe to call twice.
    void Stop();

    int Port() const { return _port; }
    const std::filesystem::path& CertFile() const { return _options.CertFile; }
    FaultTable& Faults() { return _faults; }

    /// File names inside the data folder.
    static constexpr const char* DATABASE_FILE = "devserver.sqlite";
    static constexpr const char* CERT_FILE = "cert.pem";
    static constexpr const char* KEY_FILE = "key.pem";

private:
    /// The fuzz harness calls the request handlers without a socket.
    friend struct DevServerFuzzAccess;
    struct Answer;
    void HandleGameManager(const httplib::Request& req, httplib::Response& res);
    void HandleContent(const httplib::Request& req, httplib::Response& res);
    void HandleAdminFault(const httplib::Request& req, httplib::Response& res);
    void HandleAdminHealth(const httplib::Request& req, httplib::Response& res);

    /// Checks credentials, game id and envelope; on success fills `inner`.
    Answer ReadGameManagerRequest(const httplib::Request& req, nlohmann::json& inner);
    Answer RunGameManagerRequest(const std::string& requestType, const nlohmann::json& inner);
    Answer UserOf(const nlohmann::json& inner, std::string& userId);
    Answer ReadContentRequest(const httplib::Request& req, std::string& requestType);
    Answer RunContentRequest(const std::string& requestType);
    /// Plays a fault that replaces the answer; false when there is none (a
    /// delay is slept here and then the request runs as usual).
    bool PlayFault(const std::string& requestType, httplib::Response& res, bool gameManager);
    void WriteGameManagerAnswer(const Answer& answer, httplib::Response& res) const;
    void WriteContentAnswer(const Answer& answer, httplib::Response& res) const;
    bool CheckBasic(const httplib::Request& req, const std::string& user, const std::string& password) const;
    std::filesystem::path PrivacyFile() const;

    Options _options;
    std::unique_ptr<ProfileStore> _store;
    /// Before the server: its workers count against it until they are joined.
    std::unique_ptr<ConnectionLimit> _limit;
    std::unique_ptr<httplib::Server> _server;
    FaultTable _faults;
    std::thread _thread;
    /// Set when the listening loop has returned.
    std::atomic<bool> _listenDone{false};
    int _port = 0;
    std::atomic<std::uint64_t> _requests{0};
    std::chrono::steady_clock::time_point _startedAt;
};

} // namespace tambrell::devserver
