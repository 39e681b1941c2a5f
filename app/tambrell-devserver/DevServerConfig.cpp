#include "app/tambrell-devserver/DevServerConfig.h"

#include "engine/core/JsonText.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <fstream>
#include <sstream>

namespace tambrell::devserver {

namespace {

using nlohmann::json;

const json& Require(const json& j, const std::string& origin, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) {
        throw ConfigError(origin + ": missing key \"" + key + "\"");
    }
    return *it;
}

std::string TextOf(const json& value, const std::string& origin, const char* key) {
    if (!value.is_string()) {
        throw ConfigError(origin + ": \"" + key + "\" must be text");
    }
    return value.get<std::string>();
}

bool IsHexKey(const std::string& key) {
    if (key.size() != 32 && key.size() != 48 && key.size() != 64) {
        return false;
    }
    for (char c : key) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

} // namespace

DevServerConfig DevServerConfig::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw ConfigError(file.string() + ": cannot be read");
    }
    std::ostringstream text;
    text << in.rdbuf();
    return FromJsonText(text.str(), file.string());
}

DevServerConfig DevServerConfig::FromJsonText(const std::string& text, const std::string& origin) {
    json j;
    try {
        j = engine::ParseJsonText(text);
    } catch (const engine::JsonTextError& e) {
        auto key = e.Where().empty() ? std::string() : ": key \"" + e.Where() + "\"";
        throw ConfigError(origin + key + ": not valid JSON (" + e.Problem() + ")");
    }
    if (!j.is_object()) {
        throw ConfigError(origin + ": must hold one JSON object");
    }
    static const char* KNOWN[] = {"authUsername", "authPassword", "contentUsername", "contentPassword",
                                  "gameId",       "serverKey",    "idTokenKey",      "tokenLifetimeSeconds",
                                  "privacyFile",  "appId"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = it.key().rfind("_comment", 0) == 0;
        for (const char* k : KNOWN) {
            known = known || it.key() == k;
        }
        if (!known) {
            throw ConfigError(origin + ": unknown key \"" + it.key() + "\"");
        }
    }

    DevServerConfig c;
    c.AuthUsername = TextOf(Require(j, origin, "authUsername"), origin, "authUsername");
    c.AuthPassword = TextOf(Require(j, origin, "authPassword"), origin, "authPassword");
    c.ContentUsername = TextOf(Require(j, origin, "contentUsername"), origin, "contentUsername");
    c.ContentPassword = TextOf(Require(j, origin, "contentPassword"), origin, "contentPassword");
    c.GameId = TextOf(Require(j, origin, "gameId"), origin, "gameId");
    c.ServerKey = TextOf(Require(j, origin, "serverKey"), origin, "serverKey");
    c.IdTokenKey = TextOf(Require(j, origin, "idTokenKey"), origin, "idTokenKey");
    const json& lifetime = Require(j, origin, "tokenLifetimeSeconds");
    constexpr long long TEN_YEARS = 10LL * 366 * 24 * 3600;
    if (!lifetime.is_number_integer() || lifetime.get<long long>() <= 0 || lifetime.get<long long>() > TEN_YEARS) {
        throw ConfigError(origin + ": \"tokenLifetimeSeconds\" must be a whole number of seconds from 1 to " +
                          std::to_string(TEN_YEARS));
    }
    c.TokenLifetimeSeconds = lifetime.get<long long>();
    if (j.contains("privacyFile")) {
        c.PrivacyFile = TextOf(j["privacyFile"], origin, "privacyFile");
    }
    if (j.contains("appId")) {
        c.AppId = TextOf(j["appId"], origin, "appId");
    }

    if (c.AuthUsername.empty() || c.ContentUsername.empty()) {
        throw ConfigError(origin + ": \"authUsername\" and \"contentUsername\" must not be empty");
    }
    if (c.AuthUsername.find(':') != std::string::npos || c.ContentUsername.find(':') != std::string::npos) {
        throw ConfigError(origin + ": a Basic user name cannot hold \":\"");
    }
    if (c.GameId.empty()) {
        throw ConfigError(origin + ": \"gameId\" must not be empty");
    }
    if (!IsHexKey(c.ServerKey)) {
        throw ConfigError(origin + ": \"serverKey\" must be 32, 48 or 64 hexadecimal digits");
    }
    if (c.IdTokenKey.size() < 16) {
        throw ConfigError(origin + ": \"idTokenKey\" must be at least 16 characters");
    }
    if (c.PrivacyFile.empty()) {
        throw ConfigError(origin + ": \"privacyFile\" must not be empty");
    }
    return c;
}

} // namespace tambrell::devserver
