// The development server's request handling, without a socket: the handler of
// each endpoint gets a request built from the input and must answer it. An
// exception that leaves a handler (the server would answer 500) is a finding:
// bad input from a client gets the answer of its kind, not an internal error.
//
// The first byte picks the request: bits 0-1 the endpoint (game manager,
// content, fault admin, health), bit 2 a made-up Authorization header (the
// first line of the rest) instead of the right one, bit 3 for the game
// manager the rest as the inner record, enciphered here into the envelope, so
// that the handling behind the cipher is reached.
#include "FuzzSupport.h"

#include "app/tambrell-devserver/DevServer.h"
#include "crypto/Encryption.h"

#include <httplib.h>

#include <filesystem>
#include <unistd.h>

namespace tambrell::devserver {

struct DevServerFuzzAccess {
    static void GameManager(DevServer& s, const httplib::Request& q, httplib::Response& r) { s.HandleGameManager(q, r); }
    static void Content(DevServer& s, const httplib::Request& q, httplib::Response& r) { s.HandleContent(q, r); }
    static void Fault(DevServer& s, const httplib::Request& q, httplib::Response& r) { s.HandleAdminFault(q, r); }
    static void Health(DevServer& s, const httplib::Request& q, httplib::Response& r) { s.HandleAdminHealth(q, r); }
};

} // namespace tambrell::devserver

namespace {

using namespace tambrell::devserver;

DevServerConfig Config() {
    DevServerConfig c;
    c.AuthUsername = "gameManager";
    c.AuthPassword = "Pa55:w0rd!fuzz-1234";
    c.ContentUsername = "contentsrv";
    c.ContentPassword = "c0ntent8";
    c.GameId = "tambrell-fuzz";
    c.ServerKey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
    c.IdTokenKey = "id-token-key-for-fuzzing-only";
    c.TokenLifetimeSeconds = 3600;
    c.PrivacyFile = "privacy.txt";
    return c;
}

std::filesystem::path& Folder() {
    static std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tambrell-fuzz-devserver-" + std::to_string(::getpid()));
    return folder;
}

DevServer& Server() {
    static DevServer* server = [] {
        DevServer::Options o;
        o.Config = Config();
        o.DataDir = Folder();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Folder(), ignored);
        });
        return new DevServer(std::move(o));
    }();
    return *server;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    Server();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    auto& server = Server();
    const auto config = Config();
    const int endpoint = data[0] & 3;
    const bool madeUpAuth = data[0] & 4;
    const bool inner = data[0] & 8;
    std::string rest(fuzz::Text(data + 1, size - 1));

    httplib::Request q;
    q.method = endpoint == 3 ? "GET" : "POST";
    q.path = endpoint == 0 ? "/api/v2/request" : endpoint == 1 ? "/api/v1/request" : endpoint == 2 ? "/admin/fault"
                                                                                                   : "/admin/health";
    q.remote_addr = "127.0.0.1";
    q.headers.emplace("Content-Type", "application/json");
    if (madeUpAuth) {
        auto line = rest.find('\n');
        q.headers.emplace("Authorization", rest.substr(0, line));
        rest = line == std::string::npos ? std::string() : rest.substr(line + 1);
    } else {
        auto [name, value] = endpoint == 1
                                 ? httplib::make_basic_authentication_header(config.ContentUsername, config.ContentPassword)
                                 : httplib::make_basic_authentication_header(config.AuthUsername, config.AuthPassword);
        q.headers.emplace(name, value);
    }
    if (endpoint == 0 && inner) {
        auto cipher = tambrell::Encryption::EncryptAES(rest, config.ServerKey);
        if (!cipher) return 0; // not UTF-8: the game never sends such a record
        nlohmann::ordered_json envelope;
        envelope["game_id"] = config.GameId;
        envelope["data"] = *cipher;
        q.body = envelope.dump();
    } else {
        q.body = rest;
    }
    httplib::Response r;
    try {
        switch (endpoint) {
        case 0: DevServerFuzzAccess::GameManager(server, q, r); break;
        case 1: DevServerFuzzAccess::Content(server, q, r); break;
        case 2: DevServerFuzzAccess::Fault(server, q, r); break;
        default: DevServerFuzzAccess::Health(server, q, r); break;
        }
    } catch (const std::exception& e) {
        fuzz::Finding(std::string("a handler threw (the client would get 500): ") + e.what());
    }
    // A fault set here would play (and sleep) on the next input.
    server.Faults().ClearAll();
    if (r.status >= 500 && r.status != 503) fuzz::Finding("answered " + std::to_string(r.status) + ": " + r.body);
    return 0;
}
