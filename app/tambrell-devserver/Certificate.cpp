#include "app/tambrell-devserver/Certificate.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace tambrell::devserver {

namespace {

struct PkeyFree { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };
struct X509Free { void operator()(X509* p) const { X509_free(p); } };
struct FileClose { void operator()(FILE* f) const { std::fclose(f); } };

void Fail(const std::string& what) { throw std::runtime_error("self-signed certificate: " + what); }

void AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) {
        Fail(std::string("cannot make extension ") + OBJ_nid2sn(nid));
    }
    bool added = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    if (!added) {
        Fail(std::string("cannot add extension ") + OBJ_nid2sn(nid));
    }
}

std::unique_ptr<FILE, FileClose> OpenForWriting(const std::filesystem::path& file, mode_t mode) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd < 0) {
        Fail("cannot create " + file.string());
    }
    FILE* f = ::fdopen(fd, "w");
    if (f == nullptr) {
        ::close(fd);
        Fail("cannot write " + file.string());
    }
    return std::unique_ptr<FILE, FileClose>(f);
}

} // namespace

bool Certificate::EnsureSelfSigned(const std::filesystem::path& certFile, const std::filesystem::path& keyFile) {
    bool haveCert = std::filesystem::exists(certFile);
    bool haveKey = std::filesystem::exists(keyFile);
    if (haveCert && haveKey) {
        return false;
    }
    if (haveCert || haveKey) {
        Fail("found " + (haveCert ? certFile : keyFile).string() + " without " + (haveCert ? keyFile : certFile).string() +
             "; remove it or give both with --cert and --key");
    }

    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_EC_gen("P-256"));
    if (!key) {
        Fail("cannot make an EC P-256 key");
    }
    std::unique_ptr<X509, X509Free> cert(X509_new());
    if (!cert || X509_set_version(cert.get(), 2) != 1) {
        Fail("cannot make the certificate");
    }
    BIGNUM* serial = BN_new();
    if (serial == nullptr || BN_rand(serial, 64, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY) != 1 ||
        BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get())) == nullptr) {
        BN_free(serial);
        Fail("cannot draw a serial number");
    }
    BN_free(serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 365L * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Tambrell development server"),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    AddExtension(cert.get(), NID_ext_key_usage, "serverAuth");
    AddExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
    AddExtension(cert.get(), NID_subject_key_identifier, "hash");
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) {
        Fail("cannot sign the certificate");
    }

    {
        auto out = OpenForWriting(keyFile, 0600);
        if (PEM_write_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
            std::fflush(out.get()) != 0) {
            Fail("cannot write " + keyFile.string());
        }
    }
    {
        auto out = OpenForWriting(certFile, 0644);
        if (PEM_write_X509(out.get(), cert.get()) != 1 || std::fflush(out.get()) != 0) {
            Fail("cannot write " + certFile.string());
        }
    }
    return true;
}

} // namespace tambrell::devserver
