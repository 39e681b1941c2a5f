#pragma once
// The ID token of the local game services, as the development server checks
// it in "auth.login".
//
// The token is the compact JSON text of one object:
//   {"email":"<the account's e-mail address>","signature":"<64 hex digits>"}
// where the signature is HMAC-SHA256 over the UTF-8 bytes of the e-mail
// address under the key shared by the local game services and the server
// ("idTokenKey" of the server's configuration), in lower-case hexadecimal.
// It proves only that whoever made it holds the shared key: a development
// stand-in for a platform's signed sign-in token, not a replacement for one.

#include <optional>
#include <string>
#include <string_view>

namespace tambrell::devserver {

struct IdToken {
    IdToken() = delete;

    /// A token for `email` signed under `key`.
    static std::string Make(std::string_view email, std::string_view key);
    /// The e-mail address of a well-formed token whose signature matches
    /// under `key`; nothing otherwise.
    static std::optional<std::string> Verify(std::string_view token, std::string_view key);
};

} // namespace tambrell::devserver
