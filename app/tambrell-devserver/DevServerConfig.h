#pragma once
// The development server's own configuration: one JSON object.
//
//   {
//     "authUsername": "...", "authPassword": "...",        Basic credentials of "/api/v2/request"
//     "contentUsername": "...", "contentPassword": "...",  Basic credentials of "/api/v1/request"
//     "gameId": "...",                                     the game id every request must carry
//     "serverKey": "<32, 48 or 64 hex digits>",            the payload cipher's key
//     "idTokenKey": "...",                                 key that signs the local game services' ID tokens
//     "tokenLifetimeSeconds": 3600,                        how long a server token is accepted
//     "privacyFile": "privacy.txt",                        policy text; relative paths are in the data folder
//     "appId": ""                                          when set, content requests must carry it
//   }
//
// Every key but "privacyFile" and "appId" is required. Keys starting with
// "_comment" are notes for people; any other unknown key, a missing key or a
// value of the wrong type is refused with an error naming the file and the key.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace tambrell::devserver {

class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DevServerConfig {
    std::string AuthUsername;
    std::string AuthPassword;
    std::string ContentUsername;
    std::string ContentPassword;
    std::string GameId;
    std::string ServerKey;
    std::string IdTokenKey;
    long long TokenLifetimeSeconds = 3600;
    std::string PrivacyFile = "privacy.txt";
    std::string AppId;

    /// Throws ConfigError naming the file and what is wrong with it.
    static DevServerConfig Load(const std::filesystem::path& file);
    static DevServerConfig FromJsonText(const std::string& text, const std::string& origin);
};

} // namespace tambrell::devserver
