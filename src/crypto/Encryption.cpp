#include "crypto/Encryption.h"

#include "core/Const.h"
#include "core/Helper.h"
#include "engine/core/Log.h"
#include "crypto/Base64.h"
#include "crypto/CipherError.h"
#include "crypto/Rijndael.h"

// The key derivation runs SHA-1's block function itself (see DeriveKey),
// which OpenSSL 3 keeps only among its deprecated calls.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>

namespace tambrell {

namespace {

constexpr std::size_t NOT_FOUND = std::string_view::npos;
constexpr std::size_t AES_IV_SIZE = 16;
constexpr std::size_t AES_BLOCK = 16;

/// Wipes a buffer when the scope ends, also when it ends by an exception.
class WipeOnExit {
public:
    explicit WipeOnExit(std::vector<std::uint8_t>& bytes) : _bytes(bytes) {}
    ~WipeOnExit() {
        if (!_bytes.empty()) OPENSSL_cleanse(_bytes.data(), _bytes.size());
    }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    std::vector<std::uint8_t>& _bytes;
};

std::span<const std::uint8_t> BytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

/// Position of the first byte that breaks well-formed UTF-8 (no overlong
/// forms, no surrogates, nothing above U+10FFFF), or NOT_FOUND.
std::size_t FindInvalidUtf8(std::span<const std::uint8_t> s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    auto continuation = [&](std::size_t at, std::uint8_t low = 0x80, std::uint8_t high = 0xBF) {
        return at < n && s[at] >= low && s[at] <= high;
    };
    while (i < n) {
        const std::uint8_t c = s[i];
        std::size_t length = 0;
        bool ok = false;
        if (c < 0x80) {
            length = 1;
            ok = true;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            ok = continuation(i + 1);
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            const std::uint8_t low = c == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            const std::uint8_t high = c == 0xED ? 0x9F : 0xBF; // no surrogates
            ok = continuation(i + 1, low, high) && continuation(i + 2);
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            const std::uint8_t low = c == 0xF0 ? 0x90 : 0x80;
            const std::uint8_t high = c == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
            ok = continuation(i + 1, low, high) && continuation(i + 2) && continuation(i + 3);
        }
        if (!ok) return i;
        i += length;
    }
    return NOT_FOUND;
}

std::string OpenSslErrors() {
    std::string details;
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof(buffer));
        if (!details.empty()) details += "; ";
        details += buffer;
    }
    return details.empty() ? "no further details" : details;
}

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

/// What went wrong in the request cipher; its text goes to the warning log,
/// so it must never carry the key or the plain text.
struct PayloadFailure {
    std::string Reason;
};

const EVP_CIPHER* AesForKey(std::size_t keyBytes) {
    switch (keyBytes) {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    case 32: return EVP_aes_256_cbc();
    default: return nullptr;
    }
}

/// The key bytes of a 32-, 48- or 64-digit hex key. The failure text names no
/// digit of the key.
std::vector<std::uint8_t> ParseAesKey(std::string_view hexKey) {
    if (hexKey.size() != 32 && hexKey.size() != 48 && hexKey.size() != 64) {
        throw PayloadFailure{fmt::format("key must be 32, 48 or 64 hexadecimal digits, got {}", hexKey.size())};
    }
    const bool allHex = std::all_of(hexKey.begin(), hexKey.end(),
                                    [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    if (!allHex) throw PayloadFailure{"key is not hexadecimal text"};
    return Helper::FromHexString(hexKey);
}

/// Hex text of a cipher-text field; names the offending pair (not secret).
std::vector<std::uint8_t> ParseHexField(std::string_view field, std::string_view what) {
    try {
        return Helper::FromHexString(field);
    } catch (const std::invalid_argument& e) {
        throw PayloadFailure{fmt::format("{}: {}", what, e.what())};
    }
}

/// One EVP pass (encrypt or decrypt) over `input`.
std::vector<std::uint8_t> RunAes(bool encrypt, std::span<const std::uint8_t> key,
                                 std::span<const std::uint8_t> iv, std::span<const std::uint8_t> input) {
    // OpenSSL counts in int; refuse rather than let a length wrap.
    if (input.size() > static_cast<std::size_t>(INT_MAX) - AES_BLOCK) {
        throw PayloadFailure{fmt::format("text of {} bytes is too long", input.size())};
    }
    const EVP_CIPHER* cipher = AesForKey(key.size());
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (cipher == nullptr || !ctx) throw PayloadFailure{"cannot set up AES: " + OpenSslErrors()};
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) {
        throw PayloadFailure{"cannot set up AES: " + OpenSslErrors()};
    }
    std::vector<std::uint8_t> out(input.size() + AES_BLOCK);
    WipeOnExit wipe(out); // emptied by the swap below on success
    int written = 0;
    int finalWritten = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) != 1) {
        throw PayloadFailure{"AES failed: " + OpenSslErrors()};
    }
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &finalWritten) != 1) {
        throw PayloadFailure{std::string(encrypt ? "AES failed: " : "wrong key or bad padding: ") + OpenSslErrors()};
    }
    out.resize(static_cast<std::size_t>(written + finalWritten));
    std::vector<std::uint8_t> result;
    result.swap(out);
    return result;
}

std::string ToLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// --- storage cipher -----------------------------------------------------------------

std::array<std::uint8_t, 32> Encryption::Generate256BitsOfRandomEntropy() {
    std::array<std::uint8_t, 32> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        // Never fall back to a weaker source: a guessable salt or vector is
        // worse than a save that fails loudly.
        throw CipherError("the system's random generator failed: " + OpenSslErrors());
    }
    return bytes;
}

namespace {

/// The state's digest, big-endian, into the first 20 bytes of `block`.
void PutDigest(const SHA_CTX& state, std::uint8_t* block) {
    const SHA_LONG words[5] = {state.h0, state.h1, state.h2, state.h3, state.h4};
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b) block[4 * i + b] = static_cast<std::uint8_t>(words[i] >> (24 - 8 * b));
}

/// Wipes a hash state when the scope ends.
struct WipeState {
    SHA_CTX& State;
    ~WipeState() { OPENSSL_cleanse(&State, sizeof State); }
};

} // namespace

std::vector<std::uint8_t> Encryption::DeriveKey(std::string_view passPhrase, std::span<const std::uint8_t> salt,
                                                int iterations, std::size_t length) {
    constexpr std::size_t LIMIT = static_cast<std::size_t>(INT_MAX);
    if (passPhrase.size() > LIMIT || salt.size() > LIMIT || length > LIMIT) {
        throw CipherError("key derivation input is too long");
    }
    if (iterations < 1) throw CipherError("key derivation needs at least one iteration");
    // PBKDF2-HMAC-SHA1 by hand: every save seals its record under a fresh
    // salt, so every save derives a key, and OpenSSL's general path spends
    // five times the hashing itself on its contexts. Here the two padded
    // keys are hashed once, and each iteration is two runs of SHA-1's block
    // function on one prepared block (the 20-byte digest, its padding and
    // length after the 64-byte padded key).
    constexpr std::size_t BLOCK = 64, DIGEST = 20;
    std::vector<std::uint8_t> secret(BLOCK, 0);
    WipeOnExit wipeSecret(secret);
    if (passPhrase.size() > BLOCK) SHA1(BytesOf(passPhrase).data(), passPhrase.size(), secret.data());
    else std::copy(passPhrase.begin(), passPhrase.end(), secret.begin());
    SHA_CTX inner, outer, state;
    WipeState wipeInner{inner}, wipeOuter{outer}, wipeRun{state};
    std::vector<std::uint8_t> pad(BLOCK);
    WipeOnExit wipePad(pad);
    for (std::size_t i = 0; i < BLOCK; ++i) pad[i] = secret[i] ^ 0x36;
    SHA1_Init(&inner);
    SHA1_Update(&inner, pad.data(), BLOCK);
    for (std::size_t i = 0; i < BLOCK; ++i) pad[i] = secret[i] ^ 0x5c;
    SHA1_Init(&outer);
    SHA1_Update(&outer, pad.data(), BLOCK);

    std::vector<std::uint8_t> key(length), block(BLOCK, 0), sum(DIGEST);
    WipeOnExit wipeBlock(block), wipeSum(sum);
    block[DIGEST] = 0x80;
    constexpr unsigned BITS = (BLOCK + DIGEST) * 8;
    block[BLOCK - 2] = static_cast<std::uint8_t>(BITS >> 8);
    block[BLOCK - 1] = static_cast<std::uint8_t>(BITS);
    for (std::uint32_t index = 1, done = 0; done < length; ++index) {
        const std::uint8_t counter[4] = {static_cast<std::uint8_t>(index >> 24), static_cast<std::uint8_t>(index >> 16),
                                         static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)};
        state = inner;
        SHA1_Update(&state, salt.data(), salt.size());
        SHA1_Update(&state, counter, sizeof counter);
        SHA1_Final(block.data(), &state);
        state = outer;
        SHA1_Update(&state, block.data(), DIGEST);
        SHA1_Final(block.data(), &state);
        std::copy_n(block.begin(), DIGEST, sum.begin());
        for (int i = 1; i < iterations; ++i) {
            state = inner;
            SHA1_Transform(&state, block.data());
            PutDigest(state, block.data());
            state = outer;
            SHA1_Transform(&state, block.data());
            PutDigest(state, block.data());
            for (std::size_t b = 0; b < DIGEST; ++b) sum[b] ^= block[b];
        }
        const std::size_t take = std::min<std::size_t>(DIGEST, length - done);
        std::copy_n(sum.begin(), take, key.begin() + static_cast<std::ptrdiff_t>(done));
        done += static_cast<std::uint32_t>(take);
    }
    return key;
}

std::string Encryption::Encrypt(std::string_view plainText) {
    return Encrypt(plainText, Const::GAME_SECRET);
}

std::string Encryption::Encrypt(std::string_view plainText, std::string_view passPhrase) {
    // Check before drawing randomness, so a bad text fails the same way everywhere.
    if (const std::size_t bad = FindInvalidUtf8(BytesOf(plainText)); bad != NOT_FOUND) {
        throw CipherError(fmt::format("plain text is not valid UTF-8 (byte {})", bad));
    }
    const auto salt = Generate256BitsOfRandomEntropy();
    const auto iv = Generate256BitsOfRandomEntropy(); // a second, independent draw
    return EncryptWithSaltAndIv(plainText, passPhrase, salt, iv);
}

std::string Encryption::EncryptWithSaltAndIv(std::string_view plainText, std::string_view passPhrase,
                                             std::span<const std::uint8_t, SALT_SIZE> salt,
                                             std::span<const std::uint8_t, IV_SIZE> iv) {
    const auto plain = BytesOf(plainText);
    if (const std::size_t bad = FindInvalidUtf8(plain); bad != NOT_FOUND) {
        throw CipherError(fmt::format("plain text is not valid UTF-8 (byte {})", bad));
    }
    std::vector<std::uint8_t> key = DeriveKey(passPhrase, salt, KEY_ITERATIONS, Rijndael::KEY_SIZE);
    WipeOnExit wipeKey(key);
    const Rijndael cipher(std::span<const std::uint8_t, Rijndael::KEY_SIZE>(key.data(), Rijndael::KEY_SIZE));
    const std::vector<std::uint8_t> body = cipher.EncryptCbc(plain, iv);

    std::vector<std::uint8_t> record;
    record.reserve(HEADER_SIZE + body.size());
    record.insert(record.end(), salt.begin(), salt.end());
    record.insert(record.end(), iv.begin(), iv.end());
    record.insert(record.end(), body.begin(), body.end());
    return Base64Encode(record);
}

std::string Encryption::Decrypt(std::string_view cipherText) {
    return Decrypt(cipherText, Const::GAME_SECRET);
}

std::string Encryption::Decrypt(std::string_view cipherText, std::string_view passPhrase) {
    const std::vector<std::uint8_t> record = Base64Decode(cipherText);
    if (record.size() < HEADER_SIZE) {
        throw CipherError(fmt::format("too short: {} bytes, a record needs at least the {}-byte salt and vector",
                                      record.size(), HEADER_SIZE));
    }
    const std::span<const std::uint8_t> all(record);
    const auto salt = all.subspan<0, SALT_SIZE>();
    const auto iv = all.subspan<SALT_SIZE, IV_SIZE>();
    const auto body = all.subspan(HEADER_SIZE);
    if (body.empty() || body.size() % Rijndael::BLOCK_SIZE != 0) {
        // Checked here as well as in the cipher, to skip the key derivation.
        throw CipherError(fmt::format("cipher text of {} bytes is not a whole non-zero number of {}-byte blocks",
                                      body.size(), Rijndael::BLOCK_SIZE));
    }

    std::vector<std::uint8_t> key = DeriveKey(passPhrase, salt, KEY_ITERATIONS, Rijndael::KEY_SIZE);
    WipeOnExit wipeKey(key);
    const Rijndael cipher(std::span<const std::uint8_t, Rijndael::KEY_SIZE>(key.data(), Rijndael::KEY_SIZE));
    std::vector<std::uint8_t> plain = cipher.DecryptCbc(body, iv);
    WipeOnExit wipePlain(plain);
    if (const std::size_t bad = FindInvalidUtf8(plain); bad != NOT_FOUND) {
        throw CipherError(fmt::format("deciphered text is not valid UTF-8 (byte {})", bad));
    }
    return std::string(plain.begin(), plain.end());
}

// --- request cipher -------------------------------------------------------------------

std::optional<std::string> Encryption::EncryptAES(std::string_view plainText, std::string_view hexKey) {
    ERR_clear_error();
    try {
        std::vector<std::uint8_t> key = ParseAesKey(hexKey);
        WipeOnExit wipeKey(key);
        const auto plain = BytesOf(plainText);
        if (const std::size_t bad = FindInvalidUtf8(plain); bad != NOT_FOUND) {
            throw PayloadFailure{fmt::format("plain text is not valid UTF-8 (byte {})", bad)};
        }
        std::vector<std::uint8_t> iv(AES_IV_SIZE);
        if (RAND_bytes(iv.data(), static_cast<int>(iv.size())) != 1) {
            throw PayloadFailure{"the system's random generator failed: " + OpenSslErrors()};
        }
        const std::vector<std::uint8_t> cipherBytes = RunAes(true, key, iv, plain);
        return ToLower(Helper::ToHexString(iv) + ":" + Helper::ToHexString(cipherBytes));
    } catch (const PayloadFailure& failure) {
        engine::Log::Warning("[ENCRYPTION] EncryptAES failed: {}", failure.Reason);
    } catch (const std::exception& e) {
        engine::Log::Warning("[ENCRYPTION] EncryptAES failed: {}", e.what());
    }
    ERR_clear_error();
    return std::nullopt;
}

std::optional<std::string> Encryption::DecryptAES(std::string_view cypherText, std::string_view hexKey) {
    ERR_clear_error();
    try {
        std::vector<std::uint8_t> key = ParseAesKey(hexKey);
        WipeOnExit wipeKey(key);
        const std::size_t colon = cypherText.find(':');
        if (colon == NOT_FOUND) throw PayloadFailure{"no ':' between the vector and the cipher text"};
        const std::string_view ivText = cypherText.substr(0, colon);
        std::string_view bodyText = cypherText.substr(colon + 1);
        bodyText = bodyText.substr(0, bodyText.find(':')); // further parts are ignored

        const std::vector<std::uint8_t> iv = ParseHexField(ivText, "vector");
        if (iv.size() != AES_IV_SIZE) {
            throw PayloadFailure{fmt::format("vector must be {} bytes, got {}", AES_IV_SIZE, iv.size())};
        }
        const std::vector<std::uint8_t> body = ParseHexField(bodyText, "cipher text");
        if (body.empty() || body.size() % AES_BLOCK != 0) {
            throw PayloadFailure{fmt::format("cipher text of {} bytes is not a whole non-zero number of {}-byte blocks",
                                             body.size(), AES_BLOCK)};
        }
        std::vector<std::uint8_t> plain = RunAes(false, key, iv, body);
        WipeOnExit wipePlain(plain);
        if (const std::size_t bad = FindInvalidUtf8(plain); bad != NOT_FOUND) {
            throw PayloadFailure{fmt::format("deciphered text is not valid UTF-8 (byte {})", bad)};
        }
        return std::string(plain.begin(), plain.end());
    } catch (const PayloadFailure& failure) {
        engine::Log::Warning("[ENCRYPTION] DecryptAES failed: {}", failure.Reason);
    } catch (const std::exception& e) {
        engine::Log::Warning("[ENCRYPTION] DecryptAES failed: {}", e.what());
    }
    ERR_clear_error();
    return std::nullopt;
}

} // namespace tambrell
