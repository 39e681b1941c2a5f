// The storage cipher and the request cipher: known answers, the shape of their
// output, and how they fail on bad input.

#include "core/Const.h"
#include "core/Helper.h"
#include "engine/core/Log.h"
#include "crypto/CipherError.h"
#include "crypto/Encryption.h"
#include "crypto/Rijndael.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace tambrell {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Sequence(std::uint8_t first, std::size_t count) {
    Bytes b(count);
    for (std::size_t i = 0; i < count; ++i) b[i] = static_cast<std::uint8_t>(first + i);
    return b;
}

std::string Base64(const Bytes& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

/// 32 lower-case hex digits, ":", then a non-empty multiple of 32 more.
bool HasPayloadShape(const std::string& text) {
    auto lowerHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    if (text.size() < 65 || text[32] != ':' || (text.size() - 33) % 32 != 0) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != 32 && !lowerHex(text[i])) return false;
    }
    return true;
}

template <class F>
std::string CipherErrorOf(F&& call) {
    try {
        call();
    } catch (const CipherError& e) {
        return e.what();
    }
    return "(no CipherError)";
}

// --- key derivation --------------------------------------------------------------

TEST(EncryptionKeyTest, DerivationMatchesRfc6070) {
    // PBKDF2-HMAC-SHA1 test vectors of RFC 6070 (the one with 16777216
    // iterations is left out for time).
    struct Vector {
        std::string Password;
        std::string Salt;
        int Iterations;
        std::size_t Length;
        const char* Key;
    };
    const Vector vectors[] = {
        {"password", "salt", 1, 20, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
        {"password", "salt", 2, 20, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
        {"password", "salt", 4096, 20, "4b007901b765489abead49d926f721d065a429c1"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16, "56fa6aa75548099dcc37d7f03425e0c3"},
        // Not in the RFC: a pass phrase longer than SHA-1's block, which HMAC
        // hashes first (the value from Python's hashlib.pbkdf2_hmac).
        {"a pass phrase longer than one sixty-four byte block of SHA-1, so HMAC hashes it first", "salt", 1000, 32,
         "7f53f58a9cd2737c42be3afa18d4eb47d4cdfa4c2a330541ca0b868358058be4"},
    };
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.Iterations);
        const Bytes salt(v.Salt.begin(), v.Salt.end());
        EXPECT_EQ(Helper::ToHexString(Encryption::DeriveKey(v.Password, salt, v.Iterations, v.Length)),
                  Upper(v.Key));
    }
}

// --- storage cipher ----------------------------------------------------------------

// A record derived outside this code base by tests/src/crypto/storage_vector.py:
// PBKDF2 from Python's hashlib and a plain byte-wise Rijndael written from the
// cipher's definition, itself checked there against the published known
// answers. Matching it proves the layout salt | iv | cipher text, the key
// derivation over the pass phrase's UTF-8 bytes, CBC chaining and PKCS7 over
// more than one block, and standard Base64, all together.
constexpr std::string_view FIXED_PASS_PHRASE = "k3y0f7h3s70r3d5av3s1n7h3g4m3xyz9";
constexpr std::string_view FIXED_PLAIN = "{\"UserId\":\"p-1\",\"Dollar\":1500,\"Name\":\"Zo\xC3\xAB \xE2\x82\xAC\"}";
constexpr std::string_view FIXED_RECORD =
    "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh+goaKjpKWmp6ipqqusra6vsLGys7S1tre4ubq7vL2+v65BdBX/"
    "EiArNShGy8aND0GrbnrC8OPVLUrxfWpH+o/A+ujAlu2zuJC46WYgUdPYp/am5EOOmAMibZ6u+Glz+7A=";

class StorageCipherTest : public ::testing::Test {
protected:
    const Bytes _salt = Sequence(0x00, 32);
    const Bytes _iv = Sequence(0xA0, 32);

    std::string Fixed(std::string_view plain) const {
        return Encryption::EncryptWithSaltAndIv(plain, FIXED_PASS_PHRASE,
                                                std::span<const std::uint8_t, 32>(_salt.data(), 32),
                                                std::span<const std::uint8_t, 32>(_iv.data(), 32));
    }

    /// A well-formed record whose deciphered bytes are `plain`, whatever they
    /// are (Encrypt itself refuses text that is not UTF-8).
    std::string RawRecord(const Bytes& plain) const {
        const Bytes key = Encryption::DeriveKey(FIXED_PASS_PHRASE, _salt, 1000, 32);
        const Rijndael cipher(std::span<const std::uint8_t, 32>(key.data(), 32));
        const Bytes body = cipher.EncryptCbc(plain, std::span<const std::uint8_t, 32>(_iv.data(), 32));
        Bytes record = _salt;
        record.insert(record.end(), _iv.begin(), _iv.end());
        record.insert(record.end(), body.begin(), body.end());
        return Base64(record);
    }
};

TEST_F(StorageCipherTest, FixedSaltAndVectorGiveTheIndependentlyDerivedRecord) {
    EXPECT_EQ(Fixed(FIXED_PLAIN), FIXED_RECORD);
    EXPECT_EQ(Encryption::Decrypt(FIXED_RECORD, FIXED_PASS_PHRASE), FIXED_PLAIN);
}

TEST_F(StorageCipherTest, EachEncryptionDrawsFreshSaltAndVectorAndBothDecrypt) {
    const std::string text = "{\"Dollar\":42}";
    const std::string first = Encryption::Encrypt(text, FIXED_PASS_PHRASE);
    const std::string second = Encryption::Encrypt(text, FIXED_PASS_PHRASE);
    EXPECT_NE(first, second);
    // Salt (digits 0..42) and vector (43..85) both change, and are not one draw reused.
    EXPECT_NE(first.substr(0, 42), second.substr(0, 42));
    EXPECT_NE(first.substr(43, 42), second.substr(43, 42));
    EXPECT_NE(first.substr(0, 42), first.substr(43, 42));
    EXPECT_EQ(Encryption::Decrypt(first, FIXED_PASS_PHRASE), text);
    EXPECT_EQ(Encryption::Decrypt(second, FIXED_PASS_PHRASE), text);
}

TEST_F(StorageCipherTest, RecordIsAlwaysHeaderPlusWholeBlocks) {
    // 64 + 32k bytes, k >= 1; the empty text is one block, 96 bytes, 128 digits.
    for (std::size_t length : {0, 1, 31, 32, 33, 600}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'x');
        const std::string record = Encryption::Encrypt(text, FIXED_PASS_PHRASE);
        const std::size_t bytes = 64 + 32 * (length / 32 + 1);
        EXPECT_EQ(record.size(), 4 * ((bytes + 2) / 3));
        EXPECT_EQ(Encryption::Decrypt(record, FIXED_PASS_PHRASE), text);
    }
    EXPECT_EQ(Encryption::Encrypt("", FIXED_PASS_PHRASE).size(), 128u);
}

TEST_F(StorageCipherTest, PlainOverloadsUseTheGameSecret) {
    const std::string saved = Const::GAME_SECRET;
    Const::GAME_SECRET = std::string(FIXED_PASS_PHRASE);
    EXPECT_EQ(Encryption::Decrypt(FIXED_RECORD), FIXED_PLAIN);
    const std::string record = Encryption::Encrypt("abc");
    Const::GAME_SECRET = "0123456789abcdefghijklmnopqrstuv";
    const std::string other = CipherErrorOf([&] { Encryption::Decrypt(record); });
    Const::GAME_SECRET = saved;
    EXPECT_EQ(Encryption::Decrypt(record, FIXED_PASS_PHRASE), "abc");
    // Mostly "bad padding"; about one wrong key in 256 happens to leave valid
    // padding and fails on the text instead. Either way it is refused.
    EXPECT_NE(other, "(no CipherError)");
}

TEST_F(StorageCipherTest, DecryptNamesWhatIsWrongWithABadRecord) {
    std::string withNewline(FIXED_RECORD);
    withNewline.insert(76, "\n");
    withNewline.erase(withNewline.size() - 1); // keep the length a multiple of 4
    // "...+7A=": '7' carries bits of the last byte ('A' only unused low bits).
    std::string lastByteChanged(FIXED_RECORD);
    lastByteChanged[lastByteChanged.size() - 3] = '8';

    struct Case {
        const char* Name;
        std::string Record;
        std::string_view PassPhrase;
        const char* Message;
    };
    const Case cases[] = {
        {"bad character", "AAAA*AAA", FIXED_PASS_PHRASE, "not Base64: bad character '*' at position 4"},
        {"line break", withNewline, FIXED_PASS_PHRASE, "not Base64: bad character byte 0x0A at position 76"},
        {"length not a multiple of 4", "AAAAA", FIXED_PASS_PHRASE, "not Base64: length 5"},
        {"padding inside", "AA=A", FIXED_PASS_PHRASE, "not Base64: bad padding"},
        {"three padding characters", "A===", FIXED_PASS_PHRASE, "not Base64: bad padding"},
        {"empty", "", FIXED_PASS_PHRASE, "too short: 0 bytes"},
        {"63 bytes", Base64(Bytes(63, 1)), FIXED_PASS_PHRASE, "too short: 63 bytes"},
        {"header only", Base64(Bytes(64, 1)), FIXED_PASS_PHRASE, "cipher text of 0 bytes is not a whole non-zero"},
        {"part of a block", Base64(Bytes(64 + 31, 1)), FIXED_PASS_PHRASE, "cipher text of 31 bytes"},
        {"a block and a bit", Base64(Bytes(64 + 33, 1)), FIXED_PASS_PHRASE, "cipher text of 33 bytes"},
        {"wrong pass phrase", std::string(FIXED_RECORD), "another-pass-phrase", "bad padding"},
        {"damaged last block", lastByteChanged, FIXED_PASS_PHRASE, "bad padding"},
        {"deciphers to bad UTF-8", RawRecord({'o', 'k', 0xC3, 0x28}), FIXED_PASS_PHRASE,
         "deciphered text is not valid UTF-8 (byte 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string message = CipherErrorOf([&] { Encryption::Decrypt(c.Record, c.PassPhrase); });
        EXPECT_NE(message.find(c.Message), std::string::npos) << message;
    }
}

TEST_F(StorageCipherTest, EncryptRefusesTextThatIsNotUtf8AndKeepsTextThatIs) {
    const std::string_view bad[] = {
        "\xC3\x28",         // lead byte without its continuation
        "ab\xE2\x82",       // cut short at the end
        "\xC0\xAF",         // overlong '/'
        "\xED\xA0\x80",     // a surrogate
        "\xF4\x90\x80\x80", // beyond U+10FFFF
        "\xFF",
    };
    for (std::string_view text : bad) {
        SCOPED_TRACE(Helper::ToHexString(Bytes(text.begin(), text.end())));
        const std::string message = CipherErrorOf([&] { Encryption::Encrypt(text, FIXED_PASS_PHRASE); });
        EXPECT_NE(message.find("plain text is not valid UTF-8"), std::string::npos) << message;
    }
    const std::string good = "A\xC3\xAB\xE2\x82\xAC\xF0\x9D\x84\x9E\xEF\xBF\xBF"; // 1- to 4-byte forms
    EXPECT_EQ(Encryption::Decrypt(Encryption::Encrypt(good, FIXED_PASS_PHRASE), FIXED_PASS_PHRASE), good);
}

// --- a random source that fails ----------------------------------------------------------

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
int FailingBytes(unsigned char*, int) { return 0; }
int FailingStatus() { return 0; }

/// Makes every RAND_bytes call fail while it lives.
class FailingRandom {
public:
    FailingRandom() {
        _method.bytes = FailingBytes;
        _method.pseudorand = FailingBytes;
        _method.status = FailingStatus;
        RAND_set_rand_method(&_method);
    }
    ~FailingRandom() { RAND_set_rand_method(nullptr); }

private:
    RAND_METHOD _method{};
};
#pragma GCC diagnostic pop

TEST(EncryptionRandomTest, BothCiphersRefuseToRunWithoutRandomness) {
    engine::LogCapture log;
    std::string storage;
    std::optional<std::string> payload;
    {
        FailingRandom failing;
        storage = CipherErrorOf([] { Encryption::Encrypt("record", FIXED_PASS_PHRASE); });
        payload = Encryption::EncryptAES("payload", "000102030405060708090a0b0c0d0e0f");
    }
    EXPECT_NE(storage.find("random generator failed"), std::string::npos) << storage;
    EXPECT_FALSE(payload.has_value());
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "random generator failed"), 1);
    // And the generator is back for everyone else.
    EXPECT_TRUE(Encryption::EncryptAES("payload", "000102030405060708090a0b0c0d0e0f").has_value());
}

// --- request cipher -------------------------------------------------------------------

constexpr std::string_view KEY_128 = "000102030405060708090a0b0c0d0e0f";
constexpr std::string_view KEY_192 = "000102030405060708090a0b0c0d0e0f1011121314151617";
constexpr std::string_view KEY_256 = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

// Made with the OpenSSL command line (enc -aes-128-cbc -K KEY_128 -iv ...): a
// check of the text form (vector first, colon, cipher text) against a tool
// that knows nothing of it.
constexpr std::string_view FIXED_PAYLOAD_PLAIN = "{\"type\":\"utility.get_time\",\"ok\":\"\xC3\xBF\xE2\x82\xAC\"}";
constexpr std::string_view FIXED_PAYLOAD =
    "f0e0d0c0b0a090807060504030201000:"
    "f85a653596dd2a0f4cbbb749eaa636649c5cb5a0d2d457e6d9ca64264113c5c98d537af95465e5aea835378295eeb594";

TEST(PayloadCipherTest, DecryptsAKnownPayloadInEitherCase) {
    EXPECT_EQ(Encryption::DecryptAES(FIXED_PAYLOAD, KEY_128), FIXED_PAYLOAD_PLAIN);
    EXPECT_EQ(Encryption::DecryptAES(Upper(std::string(FIXED_PAYLOAD)), Upper(std::string(KEY_128))),
              FIXED_PAYLOAD_PLAIN);
    EXPECT_EQ(Encryption::DecryptAES(std::string(FIXED_PAYLOAD) + ":ignored", KEY_128), FIXED_PAYLOAD_PLAIN);
}

TEST(PayloadCipherTest, OutputIsLowerCaseHexVectorColonBlocksAndRoundTrips) {
    for (std::string_view key : {KEY_128, KEY_192, KEY_256}) {
        for (const std::string& text : {std::string(), std::string("hello"), std::string(600, 'z')}) {
            SCOPED_TRACE(std::to_string(key.size()) + " digits, " + std::to_string(text.size()) + " bytes");
            const std::optional<std::string> out = Encryption::EncryptAES(text, key);
            ASSERT_TRUE(out.has_value());
            EXPECT_TRUE(HasPayloadShape(*out)) << *out;
            EXPECT_EQ(out->size(), 33 + 32 * (text.size() / 16 + 1));
            EXPECT_EQ(Encryption::DecryptAES(*out, key), text);
            EXPECT_EQ(Encryption::DecryptAES(Upper(*out), key), text);
        }
    }
    EXPECT_NE(Encryption::EncryptAES("same", KEY_128), Encryption::EncryptAES("same", KEY_128));
}

TEST(PayloadCipherTest, EncryptGivesNothingAndWarnsWithoutTellingTheKey) {
    struct Case {
        const char* Name;
        std::string Key;
        std::string Plain;
        const char* Warning;
    };
    const Case cases[] = {
        {"empty key", "", "text", "key must be 32, 48 or 64 hexadecimal digits, got 0"},
        {"31 digits", std::string(KEY_128.substr(0, 31)), "text", "got 31"},
        {"33 digits", std::string(KEY_128) + "7", "text", "got 33"},
        {"40 digits", std::string(KEY_192.substr(0, 40)), "text", "got 40"},
        {"not hex", "zq" + std::string(KEY_128.substr(2)), "text", "key is not hexadecimal text"},
        {"plain text not UTF-8", std::string(KEY_128), "ok\xC3", "plain text is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        engine::LogCapture log;
        EXPECT_FALSE(Encryption::EncryptAES(c.Plain, c.Key).has_value());
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, c.Warning), 1) << log.All();
        if (!c.Key.empty()) {
            EXPECT_FALSE(log.Contains(c.Key));
            EXPECT_FALSE(log.Contains(c.Key.substr(0, 2)));
        }
    }
}

TEST(PayloadCipherTest, DecryptGivesNothingAndWarnsOnBadInput) {
    const std::string iv(FIXED_PAYLOAD.substr(0, 32));
    const std::string body(FIXED_PAYLOAD.substr(33));
    struct Case {
        const char* Name;
        std::string Text;
        std::string Key;
        const char* Warning;
    };
    const Case cases[] = {
        {"no colon", iv + body, std::string(KEY_128), "no ':'"},
        {"bad hex in the vector", "zz" + iv.substr(2) + ":" + body, std::string(KEY_128),
         "vector: FromHexString: \"zz\" at position 0"},
        {"bad hex in the cipher text", iv + ":" + body.substr(0, 94) + "g0", std::string(KEY_128),
         "cipher text: FromHexString: \"g0\""},
        {"short vector", iv.substr(0, 30) + ":" + body, std::string(KEY_128), "vector must be 16 bytes, got 15"},
        {"no cipher text", iv + ":", std::string(KEY_128), "cipher text of 0 bytes"},
        {"part of a block", iv + ":" + body.substr(0, 30), std::string(KEY_128), "cipher text of 15 bytes"},
        {"empty key", std::string(FIXED_PAYLOAD), "", "key must be 32, 48 or 64 hexadecimal digits, got 0"},
        {"key of the wrong length", std::string(FIXED_PAYLOAD), std::string(KEY_128.substr(0, 30)), "got 30"},
        {"wrong key", std::string(FIXED_PAYLOAD), std::string(KEY_256.substr(32)), "wrong key or bad padding"},
        {"wrong key size", std::string(FIXED_PAYLOAD), std::string(KEY_256), "wrong key or bad padding"},
        {"deciphers to bad UTF-8", "f0e0d0c0b0a090807060504030201000:db8ea2dd578a9fdacd8fbec9e22a70c0",
         std::string(KEY_256), "deciphered text is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        engine::LogCapture log;
        EXPECT_FALSE(Encryption::DecryptAES(c.Text, c.Key).has_value());
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, c.Warning), 1) << log.All();
        if (!c.Key.empty()) {
            EXPECT_FALSE(log.Contains(c.Key));
        }
        EXPECT_FALSE(log.Contains("utility.get_time"));
    }
}

TEST(PayloadCipherTest, WrongKeysNeverCrashOrGiveTheText) {
    // A wrong key passes the padding check now and then (about 1 in 256); what
    // comes out must then be rejected as not UTF-8 or at least differ.
    const std::string text = "{\"UserId\":\"p-1\",\"TutorialStatus\":2}";
    const std::optional<std::string> out = Encryption::EncryptAES(text, KEY_128);
    ASSERT_TRUE(out.has_value());
    for (int i = 0; i < 300; ++i) {
        std::string key(KEY_128);
        key[i % 32] = "0123456789abcdef"[(i / 32 + 1 + (key[i % 32] - '0')) % 16];
        key[(i * 7 + 3) % 32] = "0123456789abcdef"[i % 16];
        if (key == KEY_128) continue;
        const std::optional<std::string> result = Encryption::DecryptAES(*out, key);
        if (result) {
            EXPECT_NE(*result, text);
        }
    }
}

} // namespace
} // namespace tambrell
