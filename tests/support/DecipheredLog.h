#pragma once
// What a reader of the log could learn with the client's configuration: the
// log's text followed by the plain text of every cipher text in it that the
// payload key or the storage pass phrase opens. A secrets check looks in this,
// so an enciphered token in a log line counts as a logged token.

#include "engine/core/Log.h"
#include "crypto/Encryption.h"

#include <regex>
#include <string>
#include <string_view>

namespace tambrell::test {

inline std::string DecipheredLog(const std::string& logText, std::string_view payloadKey,
                                 std::string_view storePassPhrase) {
    // Failed attempts warn; those warnings are not part of what was logged.
    auto level = engine::Log::Level();
    engine::Log::SetLevel(engine::LogLevel::Off);
    std::string out = logText;
    static const std::regex payload("[0-9a-fA-F]{32}:[0-9a-fA-F]{32,}");
    for (std::sregex_iterator it(logText.begin(), logText.end(), payload), end; it != end; ++it) {
        if (auto plain = Encryption::DecryptAES(it->str(), payloadKey)) out += "\n" + *plain;
    }
    // Salt and vector alone are 64 bytes: 88 Base64 characters before any cipher text.
    static const std::regex sealed("[A-Za-z0-9+/]{88,}={0,2}");
    for (std::sregex_iterator it(logText.begin(), logText.end(), sealed), end; it != end; ++it) {
        try {
            out += "\n" + Encryption::Decrypt(it->str(), storePassPhrase);
        } catch (const std::exception&) {
        }
    }
    engine::Log::SetLevel(level);
    return out;
}

} // namespace tambrell::test
