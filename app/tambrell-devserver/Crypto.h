#pragma once
// The small cryptographic pieces the development server needs beside the
// payload cipher: random tokens, digests, keyed signatures, Basic credentials
// and comparisons that take the same time whatever the input.

#include <optional>
#include <string>
#include <string_view>

namespace tambrell::devserver {

struct Crypto {
    Crypto() = delete;

    /// `bytes` bytes from the system's cryptographic generator as lower-case
    /// hexadecimal. Throws std::runtime_error when the generator fails.
    static std::string RandomHex(std::size_t bytes);
    /// SHA-256 of `text`, lower-case hexadecimal.
    static std::string Sha256Hex(std::string_view text);
    /// HMAC-SHA256 of `text` under `key`, lower-case hexadecimal.
    static std::string HmacSha256Hex(std::string_view key, std::string_view text);
    /// Equal contents, compared in time that depends on the length only.
    static bool SameText(std::string_view a, std::string_view b);
    /// Standard Base64 (with "=" padding) decoded; nothing when it is not Base64.
    static std::optional<std::string> FromBase64(std::string_view text);
};

} // namespace tambrell::devserver
