#include "app/tambrell-devserver/DevServer.h"

#include "app/tambrell-devserver/Certificate.h"
#include "app/tambrell-devserver/ConnectionPool.h"
#include "app/tambrell-devserver/Crypto.h"
#include "app/tambrell-devserver/IdToken.h"
#include "app/tambrell-devserver/LogText.h"
#include "core/Error.h"
#include "engine/core/Log.h"
#include "crypto/Encryption.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

namespace tambrell::devserver {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using Type = tambrell::Error::Type;

constexpr const char* JSON_TYPE = "application/json";

constexpr const char* DEFAULT_POLICY =
    "<color=#FFD34D>Privacy policy (development server)</color>\n"
    "\n"
    "This text comes from the development server's data folder. Edit privacy.txt there to try\n"
    "another policy; the server reads it again for every request.\n"
    "\n"
    "<color=#8FD3FF>What is kept</color>: the e-mail address of the signed-in account, the tutorial\n"
    "status and the last play time, in the server's own database on this machine.\n";

int Code(Type type) { return static_cast<int>(type); }

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string IsoTime(std::int64_t ms) {
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
    return text;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

/// A member by its exact name first, otherwise regardless of letter case, as
/// every reader of these records matches them.
const json* Member(const json& object, std::string_view name) {
    if (!object.is_object()) {
        return nullptr;
    }
    if (auto it = object.find(name); it != object.end()) {
        return &*it;
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (SameIgnoringCase(it.key(), name)) {
            return &*it;
        }
    }
    return nullptr;
}

/// A member that is text, or nothing when absent or null; `bad` when it is
/// something else.
std::optional<std::string> TextMember(const json& object, std::string_view name, bool& bad) {
    const json* m = Member(object, name);
    if (m == nullptr || m->is_null()) {
        return std::nullopt;
    }
    if (!m->is_string()) {
        bad = true;
        return std::nullopt;
    }
    return m->get<std::string>();
}

/// The body is declared as JSON: "application/json", parameters allowed.
bool JsonTyped(const httplib::Request& req) {
    std::string type = req.get_header_value("Content-Type");
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
    std::size_t start = type.find_first_not_of(" \t");
    return start != std::string::npos && SameIgnoringCase(std::string_view(type).substr(start), JSON_TYPE);
}

/// Refuses a request whose body is not declared as JSON; true when refused.
bool RefuseUntyped(const httplib::Request& req, httplib::Response& res) {
    if (JsonTyped(req)) return false;
    engine::Log::Debug("devserver: {} {} from {} refused: Content-Type \"{}\" is not {}", req.method,
                       LogText(req.path), req.remote_addr, LogText(req.get_header_value("Content-Type")), JSON_TYPE);
    res.status = 415;
    res.set_content(std::string("{\"error\":\"the body must be sent as ") + JSON_TYPE + "\"}", JSON_TYPE);
    return true;
}

/// The HTTPS server with a listening queue that holds a burst of connections.
class Listener final : public httplib::SSLServer {
public:
    using httplib::SSLServer::SSLServer;
    /// The library listens with a backlog of 5: a burst of connections
    /// overflows it, and the clients left out wait for their connection
    /// attempts to be sent again (1 s, then 3 s). Listening again on the bound
    /// socket only widens the queue.
    bool WidenBacklog(int backlog) { return ::listen(svr_sock_.load(), backlog) == 0; }
};

/// Connections waiting to be accepted (the system caps it at its somaxconn).
constexpr int LISTEN_BACKLOG = 4096;
/// Workers: one per open connection, up to the ceiling.
constexpr std::size_t INITIAL_WORKERS = 8;
constexpr std::size_t MAX_WORKERS = 2048;

/// Where the TLS layer finds the connection limit of the server whose
/// handshake it runs.
int LimitIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

/// Called by the TLS layer on the worker as a connection's handshake starts,
/// before any byte of it is read. A connection from an address that holds its
/// limit is shut here: the handshake fails at once and the library closes the
/// connection, so it holds its worker for no longer than that.
void OnHandshakeStart(const SSL* ssl, int where, int) {
    if ((where & SSL_CB_HANDSHAKE_START) == 0) return;
    auto* limit = static_cast<ConnectionLimit*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), LimitIndex()));
    int fd = SSL_get_fd(ssl);
    if (limit == nullptr || fd < 0) return;
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    char host[NI_MAXHOST];
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
        ::getnameinfo(reinterpret_cast<sockaddr*>(&peer), size, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) {
        return;
    }
    if (!limit->Enter(host)) ::shutdown(fd, SHUT_RDWR);
}

bool IsLoopback(const std::string& address) {
    return address == "127.0.0.1" || address == "::1" || address.rfind("127.", 0) == 0 ||
           address.rfind("::ffff:127.", 0) == 0;
}

} // namespace

struct DevServer::Answer {
    int Error = 0;
    std::string Message = "ok";
    std::optional<ordered_json> Data;

    static Answer Fail(Type type, std::string message) { return Answer{Code(type), std::move(message), std::nullopt}; }
    static Answer With(ordered_json data) { return Answer{0, "ok", std::move(data)}; }
    bool Ok() const { return Error == 0; }
};

DevServer::DevServer(Options options) : _options(std::move(options)) {
    std::error_code ec;
    std::filesystem::create_directories(_options.DataDir, ec);
    if (ec || !std::filesystem::is_directory(_options.DataDir)) {
        throw std::runtime_error(_options.DataDir.string() + ": cannot make the data folder: " + ec.message());
    }
    if (_options.CertFile.empty() != _options.KeyFile.empty()) {
        throw std::runtime_error("give both --cert and --key, or neither");
    }
    if (_options.CertFile.empty()) {
        _options.CertFile = _options.DataDir / CERT_FILE;
        _options.KeyFile = _options.DataDir / KEY_FILE;
        if (Certificate::EnsureSelfSigned(_options.CertFile, _options.KeyFile)) {
            engine::Log::Info("devserver: made a self-signed certificate {} (trust it as the client's CA file)",
                              _options.CertFile.string());
        }
    } else {
        for (const auto& file : {_options.CertFile, _options.KeyFile}) {
            if (!std::filesystem::is_regular_file(file)) {
                throw std::runtime_error(file.string() + ": no such file");
            }
        }
    }
    std::filesystem::path policy = PrivacyFile();
    if (!std::filesystem::exists(policy)) {
        std::ofstream out(policy, std::ios::binary);
        out << DEFAULT_POLICY;
        if (!out.flush()) {
            throw std::runtime_error(policy.string() + ": cannot write the default policy text");
        }
    }
    _store = std::make_unique<ProfileStore>(_options.DataDir / DATABASE_FILE);
    if (_options.MaxConnectionsPerAddress == 0) {
        throw std::runtime_error("the connection limit per address must be at least 1");
    }
    _limit = std::make_unique<ConnectionLimit>(_options.MaxConnectionsPerAddress);
}

DevServer::~DevServer() { Stop(); }

std::filesystem::path DevServer::PrivacyFile() const {
    std::filesystem::path file = _options.Config.PrivacyFile;
    return file.is_absolute() ? file : _options.DataDir / file;
}

int DevServer::Start() {
    auto server = std::make_unique<Listener>(_options.CertFile.c_str(), _options.KeyFile.c_str());
    if (!server->is_valid()) {
        throw std::runtime_error("cannot load the certificate " + _options.CertFile.string() + " and key " +
                                 _options.KeyFile.string());
    }
    // Keep-alive connections are what a game's HTTP client reuses; a handshake
    // per request would measure TLS rather than the server.
    // An idle connection holds a worker until it times out, and stopping
    // waits for every worker: keep the idle wait short.
    // The library's own default asks the system to share the port with any
    // other server on it (SO_REUSEPORT), which then splits the connections
    // between them; a second server on a port in use must fail to start.
    server->set_socket_options([](int fd) {
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    if (LimitIndex() < 0 || SSL_CTX_set_ex_data(server->ssl_context(), LimitIndex(), _limit.get()) != 1) {
        throw std::runtime_error("cannot set up the connection limit per address");
    }
    SSL_CTX_set_info_callback(server->ssl_context(), OnHandshakeStart);
    server->new_task_queue = [limit = _limit.get()] {
        return new ConnectionPool(INITIAL_WORKERS, MAX_WORKERS, [limit] { limit->Leave(); });
    };
    server->set_keep_alive_max_count(1000);
    server->set_keep_alive_timeout(1);
    // Headers and body go out as separate writes; without this each reply
    // waits out the peer's delayed acknowledgement.
    server->set_tcp_nodelay(true);
    // Every record the game sends is a few hundred bytes.
    server->set_payload_max_length(1 << 20);
    // A connection that opens and sends nothing holds a worker, and stopping
    // waits for every worker; a request of a few hundred bytes needs far
    // less than this, even on a slow line.
    server->set_read_timeout(5, 0);
    server->set_write_timeout(30, 0);
    server->Post("/api/v2/request", [this](const httplib::Request& q, httplib::Response& r) { HandleGameManager(q, r); });
    server->Post("/api/v1/request", [this](const httplib::Request& q, httplib::Response& r) { HandleContent(q, r); });
    server->Post("/admin/fault", [this](const httplib::Request& q, httplib::Response& r) { HandleAdminFault(q, r); });
    server->Get("/admin/health", [this](const httplib::Request& q, httplib::Response& r) { HandleAdminHealth(q, r); });
    server->set_exception_handler([](const httplib::Request& q, httplib::Response& r, std::exception_ptr e) {
        std::string what = "unknown failure";
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            what = ex.what();
        } catch (...) {
        }
        engine::Log::Error("devserver: {} {} failed: {}", q.method, LogText(q.path), what);
        r.status = 500;
        r.set_content("internal error\n", "text/plain");
    });

    errno = 0;
    int port = _options.Port == 0 ? server->bind_to_any_port(_options.Bind)
                                  : (server->bind_to_port(_options.Bind, _options.Port) ? _options.Port : -1);
    if (port <= 0) {
        int why = errno;
        throw std::runtime_error("cannot listen on " + _options.Bind + ":" + std::to_string(_options.Port) +
                                 (why == EADDRINUSE ? ": the port is in use (another server?)"
                                  : why != 0        ? ": " + std::string(std::strerror(why))
                                                    : std::string()));
    }
    if (!server->WidenBacklog(LISTEN_BACKLOG)) {
        engine::Log::Warning("devserver: the listening queue stays at the library's 5 connections");
    }
    _port = port;
    _startedAt = std::chrono::steady_clock::now();
    _server = std::move(server);
    _listenDone = false;
    _thread = std::thread([this] {
        _server->listen_after_bind();
        _listenDone = true;
    });
    engine::Log::Info("devserver: serving https://{}:{}/ from {}", _options.Bind, _port, _options.DataDir.string());
    return _port;
}

namespace {

/// A plain connection to the listening port and gone again: wakes a listening
/// thread that sits in accept.
void KnockOn(const std::string& bind, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(bind.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return;
    for (addrinfo* a = found; a; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd < 0) continue;
        bool connected = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        ::close(fd);
        if (connected) break;
    }
    freeaddrinfo(found);
}

} // namespace

void DevServer::Stop() {
    // The HTTP library's stop can miss a listening loop that is about to sit
    // down in accept (seen on a loaded machine: the loop then waits for ever),
    // so it is asked again, with a knock on the port, until the loop is out.
    for (int attempt = 0; _server && _thread.joinable() && !_listenDone && attempt < 100; ++attempt) {
        _server->stop();
        for (int i = 0; i < 20 && !_listenDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!_listenDone) KnockOn(_options.Bind, _port);
    }
    if (_server) {
        _server->stop();
    }
    if (_thread.joinable()) {
        _thread.join();
        engine::Log::Info("devserver: stopped after {} requests", _requests.load());
    }
}

bool DevServer::CheckBasic(const httplib::Request& req, const std::string& user, const std::string& password) const {
    std::string header = req.get_header_value("Authorization");
    constexpr std::string_view PREFIX = "Basic ";
    if (header.size() <= PREFIX.size() || !SameIgnoringCase(std::string_view(header).substr(0, PREFIX.size()), PREFIX)) {
        return false;
    }
    auto decoded = Crypto::FromBase64(std::string_view(header).substr(PREFIX.size()));
    if (!decoded) {
        return false;
    }
    // Both halves are always compared, so the time taken does not tell which was wrong.
    auto colon = decoded->find(':');
    std::string givenUser = colon == std::string::npos ? *decoded : decoded->substr(0, colon);
    std::string givenPassword = colon == std::string::npos ? std::string() : decoded->substr(colon + 1);
    bool userOk = Crypto::SameText(givenUser, user);
    bool passwordOk = Crypto::SameText(givenPassword, password);
    return colon != std::string::npos && userOk && passwordOk;
}

// --- game manager -----------------------------------------------------------------

void DevServer::HandleGameManager(const httplib::Request& req, httplib::Response& res) {
    ++_requests;
    if (RefuseUntyped(req, res)) {
        return;
    }
    auto started = std::chrono::steady_clock::now();
    json inner;
    Answer answer = ReadGameManagerRequest(req, inner);
    std::string requestType = "?";
    if (answer.Ok()) {
        requestType = inner["req_type"].get<std::string>();
        if (PlayFault(requestType, res, true)) {
            return;
        }
        try {
            answer = RunGameManagerRequest(requestType, inner);
        } catch (const StoreError& e) {
            engine::Log::Error("devserver: {} failed in storage: {}", LogText(requestType), e.what());
            answer = Answer::Fail(Type::DatabaseError, "database error");
        }
    }
    WriteGameManagerAnswer(answer, res);
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    engine::Log::Debug("devserver: game manager {} from {} -> {} ({}) in {:.2f} ms", LogText(requestType), req.remote_addr,
                       answer.Error, answer.Message, static_cast<double>(micros) / 1000.0);
}

DevServer::Answer DevServer::ReadGameManagerRequest(const httplib::Request& req, json& inner) {
    const DevServerConfig& config = _options.Config;
    if (!CheckBasic(req, config.AuthUsername, config.AuthPassword)) {
        engine::Log::Warning("devserver: game manager request from {} refused: bad Basic credentials", req.remote_addr);
        return Answer::Fail(Type::AuthError, "bad credentials");
    }
    json envelope = json::parse(req.body, nullptr, false);
    if (envelope.is_discarded()) {
        return Answer::Fail(Type::JSON, "the body is not JSON");
    }
    bool bad = false;
    auto gameId = TextMember(envelope, "game_id", bad);
    auto data = TextMember(envelope, "data", bad);
    if (!envelope.is_object() || bad || !gameId || !data) {
        return Answer::Fail(Type::WrongBodyData, "the envelope needs the texts game_id and data");
    }
    if (*gameId != config.GameId) {
        engine::Log::Warning("devserver: game manager request from {} refused: unknown game id", req.remote_addr);
        return Answer::Fail(Type::AuthError, "unknown game id");
    }
    auto plain = Encryption::DecryptAES(*data, config.ServerKey);
    if (!plain) {
        return Answer::Fail(Type::WrongBodyData, "data does not decipher");
    }
    inner = json::parse(*plain, nullptr, false);
    if (inner.is_discarded()) {
        return Answer::Fail(Type::JSON, "the deciphered data is not JSON");
    }
    auto requestType = TextMember(inner, "req_type", bad);
    auto innerGameId = TextMember(inner, "game_id", bad);
    if (!inner.is_object() || bad || !requestType || requestType->empty()) {
        return Answer::Fail(Type::WrongBodyData, "the request needs a text req_type");
    }
    if (innerGameId && *innerGameId != config.GameId) {
        return Answer::Fail(Type::AuthError, "unknown game id");
    }
    inner["req_type"] = *requestType;
    return Answer{};
}

DevServer::Answer DevServer::UserOf(const json& inner, std::string& userId) {
    bool bad = false;
    auto user = TextMember(inner, "user_id", bad);
    auto token = TextMember(inner, "token", bad);
    if (bad) {
        return Answer::Fail(Type::WrongBodyData, "user_id and token must be texts");
    }
    if (!user || user->empty()) {
        return Answer::Fail(Type::WrongBodyData, "user_id is missing");
    }
    auto check = _store->CheckToken(token.value_or(""), NowMs());
    if (check.State == ProfileStore::TokenState::Unknown || check.UserId != *user) {
        return Answer::Fail(Type::AuthError, "unknown token");
    }
    if (check.State == ProfileStore::TokenState::Expired) {
        return Answer::Fail(Type::TokenExpired, "token expired");
    }
    userId = *user;
    return Answer{};
}

DevServer::Answer DevServer::RunGameManagerRequest(const std::string& requestType, const json& inner) {
    const DevServerConfig& config = _options.Config;
    const json* dataMember = Member(inner, "data");
    const json empty = json::object();
    const json& data = dataMember && !dataMember->is_null() ? *dataMember : empty;
    if (!data.is_object()) {
        return Answer::Fail(Type::WrongBodyData, "data must be an object");
    }
    auto expiry = [&] { return NowMs() + config.TokenLifetimeSeconds * 1000; };

    if (requestType == "utility.get_time") {
        std::int64_t now = NowMs();
        ordered_json reply;
        reply["timestamp"] = now;
        reply["date_time"] = IsoTime(now);
        return Answer::With(std::move(reply));
    }
    if (requestType == "auth.login") {
        bool bad = false;
        auto user = TextMember(inner, "user_id", bad);
        auto idToken = TextMember(data, "token", bad);
        if (bad || !user || user->empty() || !idToken) {
            return Answer::Fail(Type::WrongBodyData, "auth.login needs user_id and data.token");
        }
        auto email = IdToken::Verify(*idToken, config.IdTokenKey);
        if (!email || *email != *user) {
            engine::Log::Warning("devserver: auth.login refused for {}: bad ID token", LogText(*user));
            return Answer::Fail(Type::AuthError, "bad ID token");
        }
        ordered_json reply;
        reply["token"] = _store->IssueToken(*email, expiry());
        engine::Log::Info("devserver: {} signed in", LogText(*email));
        return Answer::With(std::move(reply));
    }
    if (requestType == "auth.refresh_token") {
        bool bad = false;
        auto token = TextMember(data, "token", bad);
        if (bad || !token) {
            return Answer::Fail(Type::WrongBodyData, "auth.refresh_token needs data.token");
        }
        auto fresh = _store->RefreshToken(*token, expiry());
        if (!fresh) {
            return Answer::Fail(Type::AuthError, "unknown token");
        }
        ordered_json reply;
        reply["token"] = *fresh;
        return Answer::With(std::move(reply));
    }
    auto profileReply = [](const ProfileStore::Profile& p) {
        ordered_json reply;
        reply["UserId"] = p.UserId;
        reply["TutorialStatus"] = p.TutorialStatus;
        reply["LastPlaySeconds"] = p.LastPlaySeconds;
        return Answer::With(std::move(reply));
    };
    if (requestType == "user.get_user_profile") {
        std::string userId;
        if (Answer a = UserOf(inner, userId); !a.Ok()) {
            return a;
        }
        auto profile = _store->GetProfile(userId);
        if (!profile) {
            return Answer::Fail(Type::UserNotExist, "no profile for this user");
        }
        return profileReply(*profile);
    }
    if (requestType == "user.delete_user_profile") {
        std::string userId;
        if (Answer a = UserOf(inner, userId); !a.Ok()) {
            return a;
        }
        // Deleting a profile that is already gone is not an error: the
        // player's wish holds either way.
        _store->DeleteProfile(userId);
        return Answer::With(ordered_json::object());
    }
    if (requestType == "user.set_user_profile") {
        std::string userId;
        if (Answer a = UserOf(inner, userId); !a.Ok()) {
            return a;
        }
        // The profile is always the signed-in user's; a UserId in the data is
        // only checked for its type, so no client can write another's record.
        bool bad = false;
        TextMember(data, "UserId", bad);
        std::optional<std::int32_t> tutorial;
        std::optional<std::int64_t> lastPlay;
        if (const json* t = Member(data, "TutorialStatus"); t && !t->is_null()) {
            if (!t->is_number_integer() || (t->is_number_unsigned() && t->get<std::uint64_t>() > 0x7fffffffULL) ||
                t->get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
                t->get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
                bad = true;
            } else {
                tutorial = static_cast<std::int32_t>(t->get<std::int64_t>());
            }
        }
        if (const json* l = Member(data, "LastPlaySeconds"); l && !l->is_null()) {
            if (!l->is_number_integer() ||
                (l->is_number_unsigned() && l->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) ||
                l->get<std::int64_t>() < 0) {
                bad = true;
            } else {
                lastPlay = l->get<std::int64_t>();
            }
        }
        if (bad) {
            return Answer::Fail(Type::WrongBodyData,
                                "UserId must be text, TutorialStatus a 32-bit and LastPlaySeconds a 64-bit whole number "
                                "not below 0");
        }
        return profileReply(_store->SetProfile(userId, tutorial, lastPlay, NowMs()));
    }
    return Answer::Fail(Type::RequestTypeNotFound, "unknown request type");
}

void DevServer::WriteGameManagerAnswer(const Answer& answer, httplib::Response& res) const {
    ordered_json envelope;
    envelope["error"] = answer.Error;
    envelope["message"] = answer.Message;
    envelope["data"] = "";
    if (answer.Data) {
        auto cipher = Encryption::EncryptAES(answer.Data->dump(), _options.Config.ServerKey);
        if (cipher) {
            envelope["data"] = *cipher;
        } else {
            envelope["error"] = Code(Type::Undefined);
            envelope["message"] = "cannot encipher the reply";
        }
    }
    res.status = 200;
    res.set_content(envelope.dump(), JSON_TYPE);
}

// --- content ------------------------------------------------------------------------

void DevServer::HandleContent(const httplib::Request& req, httplib::Response& res) {
    ++_requests;
    if (RefuseUntyped(req, res)) {
        return;
    }
    std::string requestType = "?";
    Answer answer = ReadContentRequest(req, requestType);
    if (answer.Ok()) {
        if (PlayFault(requestType, res, false)) {
            return;
        }
        answer = RunContentRequest(requestType);
    }
    WriteContentAnswer(answer, res);
    engine::Log::Debug("devserver: content {} from {} -> {} ({})", LogText(requestType), req.remote_addr, answer.Error,
                       answer.Message);
}

DevServer::Answer DevServer::ReadContentRequest(const httplib::Request& req, std::string& requestType) {
    const DevServerConfig& config = _options.Config;
    if (!CheckBasic(req, config.ContentUsername, config.ContentPassword)) {
        engine::Log::Warning("devserver: content request from {} refused: bad Basic credentials", req.remote_addr);
        return Answer::Fail(Type::AuthError, "bad credentials");
    }
    json form = json::parse(req.body, nullptr, false);
    if (form.is_discarded()) {
        return Answer::Fail(Type::JSON, "the body is not JSON");
    }
    bool bad = false;
    auto type = TextMember(form, "req_type", bad);
    auto appId = TextMember(form, "app_id", bad);
    TextMember(form, "name", bad);
    if (!form.is_object() || bad || !type || type->empty()) {
        return Answer::Fail(Type::WrongBodyData, "the request needs a text req_type");
    }
    if (!config.AppId.empty() && appId.value_or("") != config.AppId) {
        return Answer::Fail(Type::WrongBodyData, "unknown app_id");
    }
    requestType = *type;
    return Answer{};
}

DevServer::Answer DevServer::RunContentRequest(const std::string& requestType) {
    if (requestType != "get_privacy") {
        return Answer::Fail(Type::RequestTypeNotFound, "unknown request type");
    }
    std::filesystem::path file = PrivacyFile();
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        engine::Log::Error("devserver: cannot read the policy text {}", file.string());
        return Answer::Fail(Type::Undefined, "policy text unavailable");
    }
    ordered_json reply;
    reply["name"] = file.stem().string();
    reply["content"] = text.str();
    return Answer::With(std::move(reply));
}

void DevServer::WriteContentAnswer(const Answer& answer, httplib::Response& res) const {
    ordered_json body;
    body["error"] = answer.Error;
    body["message"] = answer.Message;
    body["data"] = answer.Data ? *answer.Data : ordered_json(nullptr);
    res.status = 200;
    // The policy file is the developer's own: replace what is not UTF-8
    // rather than fail the reply.
    res.set_content(body.dump(-1, ' ', false, ordered_json::error_handler_t::replace), JSON_TYPE);
}

// --- faults -------------------------------------------------------------------------

bool DevServer::PlayFault(const std::string& requestType, httplib::Response& res, bool gameManager) {
    auto fault = _faults.Take(requestType);
    if (!fault) {
        return false;
    }
    engine::Log::Info("devserver: fault {} on {}", fault->ToString(), LogText(requestType));
    switch (fault->Type) {
    case Fault::Kind::Delay:
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->Value));
        return false;
    case Fault::Kind::Status:
        res.status = fault->Value;
        res.set_content("injected status " + std::to_string(fault->Value) + "\n", "text/plain");
        return true;
    case Fault::Kind::Garbage:
        res.status = 200;
        res.set_content(std::string("\xff\xfe<<not json>> {\"error\":"), JSON_TYPE);
        return true;
    case Fault::Kind::Drop:
        // The headers promise a body that never comes: the connection closes
        // half-way, as when a network or a proxy gives up.
        res.status = 200;
        res.set_content_provider(
            64, JSON_TYPE, [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        return true;
    case Fault::Kind::BadCipher: {
        // A whole vector, then 15 bytes: no AES block boundary, so it can never decipher.
        std::string cipher = Crypto::RandomHex(16) + ":" + Crypto::RandomHex(15);
        if (!gameManager) {
            res.status = 200;
            res.set_content("{\"error\":0,\"message\":\"ok\",\"data\":\"" + cipher + "\"}", JSON_TYPE);
            return true;
        }
        ordered_json envelope;
        envelope["error"] = 0;
        envelope["message"] = "ok";
        envelope["data"] = cipher;
        res.status = 200;
        res.set_content(envelope.dump(), JSON_TYPE);
        return true;
    }
    case Fault::Kind::Error: {
        Answer answer = Answer::Fail(static_cast<Type>(fault->Value), "injected error");
        if (gameManager) {
            WriteGameManagerAnswer(answer, res);
        } else {
            WriteContentAnswer(answer, res);
        }
        return true;
    }
    }
    return false;
}

// --- admin --------------------------------------------------------------------------

void DevServer::HandleAdminFault(const httplib::Request& req, httplib::Response& res) {
    if (!IsLoopback(req.remote_addr)) {
        res.status = 403;
        res.set_content("{\"error\":\"the admin endpoint answers loopback clients only\"}", JSON_TYPE);
        return;
    }
    if (RefuseUntyped(req, res)) {
        return;
    }
    auto fail = [&](const std::string& message) {
        res.status = 400;
        res.set_content(json{{"error", message}}.dump(), JSON_TYPE);
    };
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        return fail("the body must be a JSON object");
    }
    if (auto clear = body.find("clear"); clear != body.end() && clear->is_boolean() && clear->get<bool>()) {
        _faults.ClearAll();
        engine::Log::Info("devserver: all faults cleared");
    } else {
        auto type = body.find("type");
        auto fault = body.find("fault");
        if (type == body.end() || !type->is_string() || type->get<std::string>().empty() || fault == body.end() ||
            !(fault->is_string() || fault->is_null())) {
            return fail("expected {\"type\": TYPE, \"fault\": KIND or null} or {\"clear\": true}");
        }
        if (fault->is_null() || fault->get<std::string>().empty()) {
            _faults.Clear(type->get<std::string>());
            engine::Log::Info("devserver: fault on {} cleared", LogText(type->get<std::string>()));
        } else {
            try {
                _faults.Set(type->get<std::string>(), Fault::Parse(fault->get<std::string>()));
            } catch (const FaultError& e) {
                return fail(e.what());
            }
            engine::Log::Info("devserver: fault {} set on {}", LogText(fault->get<std::string>()),
                              LogText(type->get<std::string>()));
        }
    }
    res.set_content(json{{"faults", _faults.Snapshot()}}.dump(), JSON_TYPE);
}

void DevServer::HandleAdminHealth(const httplib::Request& req, httplib::Response& res) {
    if (!IsLoopback(req.remote_addr)) {
        res.status = 403;
        res.set_content("{\"error\":\"the admin endpoint answers loopback clients only\"}", JSON_TYPE);
        return;
    }
    auto uptime = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - _startedAt).count();
    ordered_json body;
    body["status"] = "ok";
    body["uptimeSeconds"] = uptime;
    body["requests"] = _requests.load();
    body["connectionLimitPerAddress"] = _limit->PerAddress();
    body["refusedConnections"] = _limit->Refused();
    body["faults"] = _faults.Snapshot();
    body["database"] = _store->File().string();
    res.set_content(body.dump(), JSON_TYPE);
}

} // namespace tambrell::devserver
