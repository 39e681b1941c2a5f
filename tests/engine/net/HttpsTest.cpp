// Certificate checks: a server with a self-signed certificate is refused
// against the system's certificates and accepted with its certificate named
// as the CA file; the host name is checked too.
#include "NetTestSupport.h"
#include "support/LoopbackHttpServer.h"

#include "engine/net/CurlHttpClient.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

using namespace engine;
using namespace nettest;
using testsupport::LoopbackConnection;
using testsupport::LoopbackHttpServer;
using testsupport::LoopbackReply;
using testsupport::LoopbackRequest;

namespace {

/// A certificate for IP 127.0.0.1 only, signed by its own key.
struct SelfSigned {
    EVP_PKEY* Key = nullptr;
    X509* Cert = nullptr;

    SelfSigned() {
        Key = EVP_EC_gen("P-256");
        Cert = X509_new();
        X509_set_version(Cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(Cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(Cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(Cert), 3600);
        X509_set_pubkey(Cert, Key);
        X509_NAME* name = X509_get_subject_name(Cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("tambrell test"),
                                   -1, -1, 0);
        X509_set_issuer_name(Cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, Cert, Cert, nullptr, nullptr, 0);
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                  std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            X509_add_ext(Cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
        X509_sign(Cert, Key, EVP_sha256());
    }
    ~SelfSigned() {
        X509_free(Cert);
        EVP_PKEY_free(Key);
    }
    void WritePem(const std::filesystem::path& file) const {
        FILE* f = std::fopen(file.c_str(), "w");
        PEM_write_X509(f, Cert);
        std::fclose(f);
    }
};

class TlsConnection : public LoopbackConnection {
public:
    TlsConnection(int fd, SSL_CTX* ctx) : LoopbackConnection(fd), _ssl(SSL_new(ctx)) { SSL_set_fd(_ssl, fd); }
    ~TlsConnection() override { SSL_free(_ssl); }
    bool Open() override {
        // The TLS library writes with write(): a client that hangs up on a bad
        // certificate would end the whole test program with SIGPIPE. Blocked
        // in this connection's thread, the write fails with EPIPE instead.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        return SSL_accept(_ssl) == 1;
    }
    long Read(char* buffer, std::size_t size) override {
        int n = SSL_read(_ssl, buffer, static_cast<int>(size));
        if (n > 0) return n;
        return SSL_get_error(_ssl, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
    }
    bool Write(const std::string& bytes) override {
        return bytes.empty() || SSL_write(_ssl, bytes.data(), static_cast<int>(bytes.size())) > 0;
    }

private:
    SSL* _ssl;
};

class HttpsTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        dir = std::filesystem::temp_directory_path() /
              ("tambrell-https-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        caFile = dir / "server.pem";
        cert.WritePem(caFile);
        ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(ctx, cert.Cert);
        SSL_CTX_use_PrivateKey(ctx, cert.Key);
        server = std::make_unique<LoopbackHttpServer>(
            [](const LoopbackRequest&) { return LoopbackReply::Json(R"({"secure":true})"); },
            [this](int fd) { return std::make_unique<TlsConnection>(fd, ctx); });
    }
    void TearDown() override {
        server.reset();
        SSL_CTX_free(ctx);
        std::filesystem::remove_all(dir);
        NetTest::TearDown();
    }
    HttpResponse SendWith(const std::string& caFileSetting, const std::string& url) {
        CurlHttpClient client(queue, HttpClientSettings{caFileSetting});
        auto req = Request(url);
        req.ExpectJson = true;
        return Send(client, req);
    }

    SelfSigned cert;
    std::filesystem::path dir, caFile;
    SSL_CTX* ctx = nullptr;
    std::unique_ptr<LoopbackHttpServer> server;
};

} // namespace

TEST_F(HttpsTest, TheServersCertificateMustBeTrustedAndNameTheHost) {
    struct Row {
        const char* Name;
        bool WithCaFile;
        const char* Host;
        HttpOutcome Outcome;
    };
    const Row rows[] = {
        {"system certificates only", false, "127.0.0.1", HttpOutcome::TlsError},
        {"its certificate as the CA file", true, "127.0.0.1", HttpOutcome::Ok},
        {"CA file, but a host name the certificate does not name", true, "localhost", HttpOutcome::TlsError},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        std::string url = "https://" + std::string(row.Host) + ":" + std::to_string(server->Port()) + "/api";
        HttpResponse r = SendWith(row.WithCaFile ? caFile.string() : "", url);
        EXPECT_EQ(r.Outcome, row.Outcome) << HttpOutcomeName(r.Outcome) << ": " << r.Message;
        if (row.Outcome == HttpOutcome::Ok) {
            EXPECT_EQ(r.Json["secure"], true);
        }
    }
    ExpectNoSecretsLogged();
}

TEST_F(HttpsTest, AMissingCaFileIsNamedAndEveryRequestFailsItsCheck) {
    auto missing = (dir / "nowhere.pem").string();
    HttpResponse r = SendWith(missing, server->Url("/api", "https"));
    EXPECT_EQ(r.Outcome, HttpOutcome::TlsError) << r.Message;
    EXPECT_EQ(log->Count(LogLevel::Error, missing), 1) << log->All();
}
