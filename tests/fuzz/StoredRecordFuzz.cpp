// A stored record as the game reads it back: deciphered, read (strict, then
// lenient), checked, and written back. The first byte picks what the rest is:
// even, the stored cipher text itself; odd, the plain text, enciphered here so
// the reader behind the cipher is reached.
//
// Each stored record's key is PBKDF2 of the pass phrase and the record's salt
// (1000 rounds of HMAC-SHA1, about 2 ms), up to six of them per input: that was
// nine tenths of the harness's time, some 130 inputs a second. The key for a
// salt never changes, so the harness keeps the keys made so far (below) and
// writes back under one fixed salt; the cipher, the readers and the checks
// run in full on every input, as before.
#include "FuzzSupport.h"

#include "data/DeviceData.h"
#include "data/RecordReader.h"
#include "data/RecordValidation.h"
#include "data/UserData.h"
#include "crypto/CipherError.h"
#include "crypto/Encryption.h"

#include <openssl/evp.h>

#include <dlfcn.h>

#include <array>
#include <map>
#include <tuple>

// Stands in for the crypto library's function of the same name in this
// program (the code under test calls it to make every key): the first call
// for a pass phrase, salt, count, digest and length runs the library's own
// and keeps the key; later ones give the kept key.
extern "C" int PKCS5_PBKDF2_HMAC(const char* pass, int passLength, const unsigned char* salt, int saltLength,
                                 int iterations, const EVP_MD* digest, int keyLength, unsigned char* out) {
    using Derive = int (*)(const char*, int, const unsigned char*, int, int, const EVP_MD*, int, unsigned char*);
    static const auto derive = reinterpret_cast<Derive>(::dlsym(RTLD_NEXT, "PKCS5_PBKDF2_HMAC"));
    if (derive == nullptr) fuzz::Finding("the crypto library's PKCS5_PBKDF2_HMAC is not there");
    if (pass == nullptr || salt == nullptr || passLength < 0 || saltLength < 0 || keyLength <= 0) {
        return derive(pass, passLength, salt, saltLength, iterations, digest, keyLength, out);
    }
    using Key = std::tuple<std::string, std::string, int, int, int>;
    static std::map<Key, std::string> kept;
    Key key{std::string(pass, static_cast<std::size_t>(passLength)),
            std::string(reinterpret_cast<const char*>(salt), static_cast<std::size_t>(saltLength)), iterations,
            EVP_MD_get_type(digest), keyLength};
    if (auto it = kept.find(key); it != kept.end()) {
        std::copy(it->second.begin(), it->second.end(), out);
        return 1;
    }
    int ok = derive(pass, passLength, salt, saltLength, iterations, digest, keyLength, out);
    if (ok != 1) return ok;
    // Each fuzzed salt is a new entry: bounded, the oldest go all at once.
    if (kept.size() >= 100000) kept.clear();
    kept.emplace(std::move(key), std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(keyLength)));
    return ok;
}

namespace {

constexpr std::string_view PASS_PHRASE = "fv0ff2lecnbrak7fijfibfc17zg6n5s1";
constexpr std::array<std::uint8_t, tambrell::Encryption::SALT_SIZE> SALT{};
constexpr std::array<std::uint8_t, tambrell::Encryption::IV_SIZE> IV{};

template <class T> void ReadBack(const std::string& plain) {
    std::optional<T> record;
    try {
        record = tambrell::ReadRecord<T>(plain);
    } catch (const tambrell::RecordReadError&) {
        return;
    }
    if (!record) return;
    auto problems = tambrell::Validate(*record);
    (void)problems;
    // What the game writes back it reads back to the same stored form. (The
    // game draws a fresh salt and vector for it; the round trip is the same
    // under any pair, and under a fixed one the key is made once.)
    auto written = tambrell::ToJsonText(*record);
    std::string sealed;
    try {
        sealed = tambrell::Encryption::EncryptWithSaltAndIv(written, PASS_PHRASE, SALT, IV);
    } catch (const tambrell::CipherError& e) {
        fuzz::Finding(std::string("a record read back cannot be enciphered: ") + e.what());
    }
    auto reread = tambrell::ReadStrict<T>(tambrell::Encryption::Decrypt(sealed, PASS_PHRASE));
    if (!reread || tambrell::ToJsonText(*reread) != written) fuzz::Finding("write-back changed the record: " + written);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    auto rest = fuzz::Text(data + 1, size - 1);
    std::string plain;
    if (data[0] % 2 == 0) {
        try {
            plain = tambrell::Encryption::Decrypt(rest, PASS_PHRASE);
        } catch (const tambrell::CipherError&) {
            return 0;
        }
    } else {
        std::string sealed;
        try {
            sealed = tambrell::Encryption::EncryptWithSaltAndIv(rest, PASS_PHRASE, SALT, IV);
        } catch (const tambrell::CipherError&) {
            return 0; // not UTF-8: the game never stores such a text
        }
        plain = tambrell::Encryption::Decrypt(sealed, PASS_PHRASE);
        if (plain != rest) fuzz::Finding("the storage cipher did not give the text back");
    }
    ReadBack<tambrell::UserData>(plain);
    ReadBack<tambrell::DeviceData>(plain);
    return 0;
}
