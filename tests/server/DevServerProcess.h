#pragma once
// Runs the built tambrell-devserver as a child process on a free loopback
// port, and talks to it over HTTPS with libcurl, trusting only the
// certificate the server made in its data folder. Shared by the server tests
// and the benchmark.

#include "crypto/Encryption.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <openssl/hmac.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace devservertest {

/// The configuration the tests give the server; the client side below uses
/// the same values.
struct TestConfig {
    std::string AuthUsername = "gameManager";
    std::string AuthPassword = "Pa55:w0rd!test-1234";
    std::string ContentUsername = "contentsrv";
    std::string ContentPassword = "c0ntent8";
    std::string GameId = "tambrell-test";
    std::string ServerKey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
    std::string IdTokenKey = "id-token-key-for-tests-only";
    long long TokenLifetimeSeconds = 3600;

    nlohmann::json ToJson() const {
        return {{"authUsername", AuthUsername},       {"authPassword", AuthPassword},
                {"contentUsername", ContentUsername}, {"contentPassword", ContentPassword},
                {"gameId", GameId},                   {"serverKey", ServerKey},
                {"idTokenKey", IdTokenKey},           {"tokenLifetimeSeconds", TokenLifetimeSeconds}};
    }
};

/// The local game services' ID token, made here from its documented form
/// rather than with the server's own code.
inline std::string MakeIdToken(const std::string& email, const std::string& key) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(email.data()),
         email.size(), mac, &size);
    std::string hex;
    char byte[3];
    for (unsigned int i = 0; i < size; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", mac[i]);
        hex += byte;
    }
    return nlohmann::ordered_json{{"email", email}, {"signature", hex}}.dump();
}

inline std::string DevServerBinary() {
    if (const char* env = std::getenv("TAMBRELL_DEVSERVER"); env && *env) {
        return env;
    }
#ifdef TAMBRELL_DEVSERVER_BINARY
    return TAMBRELL_DEVSERVER_BINARY;
#else
    // Benchmarks live in build/bench/, the server in build/.
    return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "tambrell-devserver").string();
#endif
}

class DevServerProcess {
public:
    /// Starts the server with `config` written into a fresh folder under
    /// `root` and waits for its "listening on" line.
    DevServerProcess(const std::filesystem::path& root, const nlohmann::json& config,
                     std::vector<std::string> extraArgs = {}, std::string logLevel = "debug")
        : _root(root) {
        std::filesystem::create_directories(root);
        std::ofstream(root / "devserver.json") << config.dump(2);
        Launch(std::move(extraArgs), std::move(logLevel));
    }
    ~DevServerProcess() { Stop(); }
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    /// Stops it with SIGTERM and gives its exit status (-1 if it had to be killed).
    int Stop() {
        if (_pid <= 0) {
            return _status;
        }
        ::kill(_pid, SIGTERM);
        int status = 0;
        // Up to 15 s: a loaded machine (parallel tests, 2 cores) can take a
        // while to let the server close its kept-alive connections.
        for (int i = 0; i < 1500; ++i) {
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                _status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return _status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, &status, 0);
        _pid = -1;
        _status = -1;
        return _status;
    }

    /// Starts it again on the same data folder and configuration.
    void Restart(std::vector<std::string> extraArgs = {}) {
        Stop();
        Launch(std::move(extraArgs), "debug");
    }

    int Port() const { return _port; }
    std::string BaseUrl() const { return "https://127.0.0.1:" + std::to_string(_port); }
    std::filesystem::path DataDir() const { return _root / "data"; }
    std::filesystem::path CertFile() const { return DataDir() / "cert.pem"; }
    std::filesystem::path Database() const { return DataDir() / "devserver.sqlite"; }
    /// Everything the server has logged so far (its standard error).
    std::string Log() const {
        std::ifstream in(_root / "stderr.log");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    void Launch(std::vector<std::string> extraArgs, std::string logLevel) {
        std::vector<std::string> args = {DevServerBinary(), "--port", "0", "--data-dir", DataDir().string(),
                                         "--config", (_root / "devserver.json").string(), "--log-level", logLevel};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        int out[2];
        if (::pipe(out) != 0) {
            throw std::runtime_error("pipe failed");
        }
        std::string errFile = (_root / "stderr.log").string();
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            ::dup2(err, STDERR_FILENO);
            ::close(out[0]);
            std::vector<char*> argv;
            for (auto& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buffer[256];
                ssize_t n = ::read(out[0], buffer, sizeof buffer);
                if (n <= 0) {
                    break;
                }
                line.append(buffer, static_cast<std::size_t>(n));
            }
        }
        ::close(out[0]);
        auto colon = line.rfind(':');
        if (line.rfind("listening on https://127.0.0.1:", 0) != 0 || colon == std::string::npos) {
            Stop();
            throw std::runtime_error("the devserver did not start: \"" + line + "\"; log: " + Log());
        }
        _port = std::stoi(line.substr(colon + 1));
    }

    std::filesystem::path _root;
    pid_t _pid = -1;
    int _status = -1;
    int _port = 0;
};

/// One HTTPS connection (kept alive between requests), verified against the
/// server's certificate.
class Client {
public:
    struct Reply {
        CURLcode Code = CURLE_OK;
        long Status = 0;
        std::string Body;
    };

    /// `sourceAddress`: the local address to send from ("": the system's
    /// choice); any of 127.0.0.0/8 reaches a server on 127.0.0.1.
    explicit Client(std::filesystem::path caFile, std::string sourceAddress = "")
        : _caFile(std::move(caFile)), _sourceAddress(std::move(sourceAddress)), _curl(curl_easy_init()) {}
    ~Client() { curl_easy_cleanup(_curl); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    /// POST (or GET when `body` is empty and `get` is set) with Basic
    /// credentials when `user` is not empty.
    /// `contentType` is the body's declared type ("": none at all).
    Reply Send(const std::string& url, const std::string& body, const std::string& user = "",
               const std::string& password = "", bool get = false,
               const std::string& contentType = "application/json") {
        Reply reply;
        curl_easy_reset(_curl);
        curl_easy_setopt(_curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(_curl, CURLOPT_CAINFO, _caFile.c_str());
        curl_easy_setopt(_curl, CURLOPT_TIMEOUT_MS, 10000L);
        curl_easy_setopt(_curl, CURLOPT_NOSIGNAL, 1L);
        std::string source = "host!" + _sourceAddress;
        if (!_sourceAddress.empty()) curl_easy_setopt(_curl, CURLOPT_INTERFACE, source.c_str());
        // "Content-Type:" with nothing after it makes curl send none.
        curl_slist* headers = curl_slist_append(nullptr, ("Content-Type:" + (contentType.empty() ? std::string()
                                                                                                : " " + contentType))
                                                             .c_str());
        curl_easy_setopt(_curl, CURLOPT_HTTPHEADER, headers);
        if (!get) {
            curl_easy_setopt(_curl, CURLOPT_POST, 1L);
            curl_easy_setopt(_curl, CURLOPT_POSTFIELDS, body.c_str());
            curl_easy_setopt(_curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        }
        if (!user.empty()) {
            curl_easy_setopt(_curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
            curl_easy_setopt(_curl, CURLOPT_USERNAME, user.c_str());
            curl_easy_setopt(_curl, CURLOPT_PASSWORD, password.c_str());
        }
        curl_easy_setopt(_curl, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* out) {
            static_cast<std::string*>(out)->append(p, s * n);
            return s * n;
        });
        curl_easy_setopt(_curl, CURLOPT_WRITEDATA, &reply.Body);
        reply.Code = curl_easy_perform(_curl);
        curl_easy_getinfo(_curl, CURLINFO_RESPONSE_CODE, &reply.Status);
        curl_slist_free_all(headers);
        return reply;
    }

private:
    std::filesystem::path _caFile;
    std::string _sourceAddress;
    CURL* _curl;
};

/// A game-manager exchange as the game makes it: the inner record enciphered
/// into the envelope, the reply's data deciphered.
struct GameReply {
    Client::Reply Raw;
    int Error = -1;
    nlohmann::json Data; ///< deciphered reply data; null when there is none
    bool Deciphered = false;
};

inline GameReply SendGame(Client& client, const DevServerProcess& server, const TestConfig& config,
                          const nlohmann::json& inner) {
    GameReply reply;
    auto cipher = tambrell::Encryption::EncryptAES(inner.dump(), config.ServerKey);
    nlohmann::ordered_json envelope;
    envelope["game_id"] = config.GameId;
    envelope["data"] = cipher ? nlohmann::ordered_json(*cipher) : nlohmann::ordered_json(nullptr);
    reply.Raw = client.Send(server.BaseUrl() + "/api/v2/request", envelope.dump(), config.AuthUsername,
                            config.AuthPassword);
    auto body = nlohmann::json::parse(reply.Raw.Body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        return reply;
    }
    reply.Error = body.value("error", -1);
    std::string data = body.value("data", "");
    if (!data.empty()) {
        if (auto plain = tambrell::Encryption::DecryptAES(data, config.ServerKey)) {
            reply.Data = nlohmann::json::parse(*plain, nullptr, false);
            reply.Deciphered = !reply.Data.is_discarded();
        }
    }
    return reply;
}

} // namespace devservertest
