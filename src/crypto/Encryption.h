#pragma once
// The game's two ciphers.
//
// Storage cipher (Encrypt/Decrypt): wraps each record kept in the local store.
// Self-contained text: standard Base64 (with "=" padding) of
//   salt (32 random bytes) | iv (32 random bytes) | cipher text
// where the key is PBKDF2-HMAC-SHA1 (1000 iterations, 32 bytes) of the UTF-8
// pass phrase with that salt, and the cipher text is the UTF-8 plain text under
// 256-bit-block Rijndael, CBC, PKCS7. Failures raise CipherError.
//
// Payload cipher (EncryptAES/DecryptAES): AES-CBC-PKCS7 under a key given as
// 32, 48 or 64 hexadecimal digits (AES-128/192/256), with a fresh 16-byte
// vector; text "hex(iv):hex(cipher text)". It never raises: it logs a warning
// and gives nothing, and the request channel treats that as a failed payload.
//
// Neither ever logs a key, a pass phrase or a plain text.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tambrell {

class Encryption {
public:
    Encryption() = delete;

    static constexpr int KEY_ITERATIONS = 1000;
    static constexpr std::size_t SALT_SIZE = 32;
    static constexpr std::size_t IV_SIZE = 32;
    static constexpr std::size_t HEADER_SIZE = SALT_SIZE + IV_SIZE;

    /// Storage cipher text of `plainText` under Const::GAME_SECRET.
    /// Throws CipherError when the plain text is not UTF-8 or the system's
    /// random generator fails (there is no weaker fallback).
    static std::string Encrypt(std::string_view plainText);
    static std::string Encrypt(std::string_view plainText, std::string_view passPhrase);

    /// The plain text of a storage cipher text under Const::GAME_SECRET.
    /// Throws CipherError naming what is wrong: not Base64, shorter than the
    /// 64-byte header, not whole 32-byte blocks, bad padding, not UTF-8.
    static std::string Decrypt(std::string_view cipherText);
    static std::string Decrypt(std::string_view cipherText, std::string_view passPhrase);

    /// "iv:cipher text" in lower-case hex, or nothing (with a warning) when
    /// the key is not 32/48/64 hex digits, the text is not UTF-8 or AES fails.
    static std::optional<std::string> EncryptAES(std::string_view plainText, std::string_view hexKey);
    /// Accepts either case. Nothing (with a warning) on a missing ":", bad hex,
    /// a wrong key or padding, or a result that is not UTF-8.
    static std::optional<std::string> DecryptAES(std::string_view cypherText, std::string_view hexKey);

    // --- the deterministic pieces, public so that known-answer checks can
    //     reach them; game code calls Encrypt/Decrypt ---------------------------

    /// PBKDF2-HMAC-SHA1 of the UTF-8 pass phrase. Throws CipherError on failure.
    static std::vector<std::uint8_t> DeriveKey(std::string_view passPhrase, std::span<const std::uint8_t> salt,
                                               int iterations, std::size_t length);
    /// Encrypt with a given salt and vector instead of fresh random ones.
    /// Reusing a salt and vector leaks which records are equal: known-answer
    /// checks only.
    static std::string EncryptWithSaltAndIv(std::string_view plainText, std::string_view passPhrase,
                                            std::span<const std::uint8_t, SALT_SIZE> salt,
                                            std::span<const std::uint8_t, IV_SIZE> iv);

private:
    /// 32 bytes from the system's cryptographic generator; throws CipherError
    /// when it cannot deliver.
    static std::array<std::uint8_t, 32> Generate256BitsOfRandomEntropy();
};

} // namespace tambrell
