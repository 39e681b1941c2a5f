#include "core/Settings.h"

#include "core/Const.h"
#include "engine/core/DataPaths.h"

#include "engine/core/JsonText.h"

#include <fstream>
#include <sstream>

namespace tambrell {
namespace {

const char* KindName(Settings::Kind k) {
    switch (k) {
    case Settings::Kind::Text: return "a text";
    case Settings::Kind::Bool: return "true or false";
    case Settings::Kind::Integer: return "an integer";
    case Settings::Kind::Number: return "a number";
    }
    return "?";
}

const char* JsonTypeName(const nlohmann::json& v) {
    if (v.is_string()) return "a text";
    if (v.is_boolean()) return "a boolean";
    if (v.is_number_integer()) return "an integer";
    if (v.is_number()) return "a number";
    if (v.is_null()) return "null";
    if (v.is_array()) return "an array";
    return "an object";
}

bool Fits(const nlohmann::json& v, Settings::Kind k) {
    switch (k) {
    case Settings::Kind::Text: return v.is_string();
    case Settings::Kind::Bool: return v.is_boolean();
    case Settings::Kind::Integer: return v.is_number_integer();
    case Settings::Kind::Number: return v.is_number();
    }
    return false;
}

} // namespace

const std::vector<Settings::Key>& Settings::Keys() {
    using K = Kind;
    static const std::vector<Key> keys = {
        // Server addresses, credentials, secrets and the ads id.
        {"URL_BASE", K::Text, {}},
        {"URL_GET_CONTENT", K::Text, {}},
        {"AUTH_USERNAME", K::Text, {}},
        {"AUTH_PASSWORD", K::Text, {}},
        {"AUTH_DOLU_USERNAME", K::Text, {}},
        {"AUTH_DOLU_PASSWORD", K::Text, {}},
        {"GAME_SECRET", K::Text, {}},
        {"GAME_ID", K::Text, {}},
        {"SERVER_KEY_SECRET", K::Text, {}},
        {"ADS_GAME_ID", K::Text, {}},
        {"APP_ID", K::Text, {}},
        // Achievement identifiers of the game services.
        {"ACHIEVEMENT_PERFECT_LAUNCH", K::Text, {}},
        {"ACHIEVEMENT_NEVER_GIVE_UP", K::Text, {}},
        {"ACHIEVEMENT_BOUNTY_HUNTER", K::Text, {}},
        {"ACHIEVEMENT_DOUBLE_EVERYTHING", K::Text, {}},
        {"ACHIEVEMENT_COLLECTOR", K::Text, {}},
        // Links.
        {"STUDIO_WEBSITE", K::Text, {}},
        {"PACKAGE_ID", K::Text, {}},
        {"STORE_PAGE_URL", K::Text, {}, true},
        // Desktop stand-ins.
        {"dataDir", K::Text, {}},
        {"television", K::Bool, {}},
        {"gameServices", K::Text, {"local", "none"}},
        {"gameServicesProfile", K::Text, {}},
        {"gameServicesTokenKey", K::Text, {}},
        {"ads", K::Text, {"simulated", "off", "fail"}},
        {"caFile", K::Text, {}},
        {"maxReplyBytes", K::Integer, {}},
    };
    return keys;
}

std::filesystem::path Settings::DefaultFile() { return engine::DataPaths::Config() / "tambrell.json"; }

std::filesystem::path Settings::UserFile() {
    auto home = engine::DataPaths::ConfigHome();
    return home.empty() ? std::filesystem::path() : home / "tambrell" / "tambrell.json";
}

void Settings::LayerShipped() {
    Layer(DefaultFile());
    auto user = UserFile();
    std::error_code ec;
    // A folder or a broken link in its place is the player's mistake to hear
    // about, so only "not there at all" skips it.
    if (!user.empty() && std::filesystem::symlink_status(user, ec).type() != std::filesystem::file_type::not_found)
        Layer(user);
}

void Settings::Layer(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SettingsError(file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw SettingsError(file.string() + ": cannot be read");
    LayerText(text.str(), file.string());
    _sources.push_back(file.string());
}

void Settings::LayerText(std::string_view text, const std::string& origin) {
    nlohmann::json j;
    try {
        j = engine::ParseJsonText(text);
    } catch (const engine::JsonTextError& e) {
        auto key = e.Where().empty() ? std::string() : ": key \"" + e.Where() + "\"";
        throw SettingsError(origin + key + ": not valid JSON (" + e.Problem() + ")");
    }
    LayerJson(j, origin);
}

void Settings::LayerJson(const nlohmann::json& j, const std::string& origin) {
    if (!j.is_object()) throw SettingsError(origin + ": expected a JSON object of settings");
    // Check everything first, so a bad layer changes nothing.
    for (auto& [name, v] : j.items()) {
        if (name.rfind("_comment", 0) == 0) continue; // notes for people
        const Key* key = nullptr;
        for (auto& k : Keys())
            if (name == k.Name) key = &k;
        if (!key) throw SettingsError(origin + ": key \"" + name + "\": no such setting");
        if (!Fits(v, key->Type))
            throw SettingsError(origin + ": key \"" + name + "\": expected " + KindName(key->Type) + ", got " +
                                JsonTypeName(v));
        if (!key->Choices.empty()) {
            auto text = v.get<std::string>();
            bool ok = false;
            std::string list;
            for (auto& c : key->Choices) {
                ok = ok || c == text;
                list += (list.empty() ? "\"" : ", \"") + c + "\"";
            }
            if (!ok) throw SettingsError(origin + ": key \"" + name + "\": expected one of " + list + ", got \"" + text + "\"");
        }
        if (key->Https) {
            auto text = v.get<std::string>();
            if (!text.empty() && text.rfind("https://", 0) != 0)
                throw SettingsError(origin + ": key \"" + name + "\": expected an https:// address, got \"" + text + "\"");
        }
    }
    for (auto& [name, v] : j.items())
        if (name.rfind("_comment", 0) != 0) _values[name] = v;
}

const nlohmann::json& Settings::Value(const std::string& key, Kind kind) const {
    if (!_values.contains(key)) throw SettingsError("setting \"" + key + "\" is missing from the configuration");
    auto& v = _values[key];
    if (!Fits(v, kind)) throw SettingsError("setting \"" + key + "\" is not " + std::string(KindName(kind)));
    return v;
}

std::string Settings::Text(const std::string& key) const { return Value(key, Kind::Text).get<std::string>(); }
bool Settings::Bool(const std::string& key) const { return Value(key, Kind::Bool).get<bool>(); }
long long Settings::Integer(const std::string& key) const { return Value(key, Kind::Integer).get<long long>(); }
double Settings::Number(const std::string& key) const { return Value(key, Kind::Number).get<double>(); }

void Const::Apply(const Settings& s) {
    auto text = [&](const char* k) { return s.Has(k) ? s.Text(k) : std::string(); };
    URL_BASE = text("URL_BASE");
    URL_REQUEST = URL_BASE.empty() ? std::string() : URL_BASE + "api/v2/request";
    URL_GET_CONTENT = text("URL_GET_CONTENT");
    AUTH_USERNAME = text("AUTH_USERNAME");
    AUTH_PASSWORD = text("AUTH_PASSWORD");
    AUTH_DOLU_USERNAME = text("AUTH_DOLU_USERNAME");
    AUTH_DOLU_PASSWORD = text("AUTH_DOLU_PASSWORD");
    GAME_SECRET = text("GAME_SECRET");
    GAME_ID = text("GAME_ID");
    SERVER_KEY_SECRET = text("SERVER_KEY_SECRET");
    ADS_GAME_ID = text("ADS_GAME_ID");
    APP_ID = text("APP_ID");
    STUDIO_WEBSITE = text("STUDIO_WEBSITE");
    PACKAGE_ID = text("PACKAGE_ID");
    STORE_PAGE_URL = text("STORE_PAGE_URL");
    auto achievement = [&](const char* k, std::string& field) {
        if (s.Has(k) && !s.Text(k).empty()) field = s.Text(k);
    };
    achievement("ACHIEVEMENT_PERFECT_LAUNCH", ACHIEVEMENT_PERFECT_LAUNCH);
    achievement("ACHIEVEMENT_NEVER_GIVE_UP", ACHIEVEMENT_NEVER_GIVE_UP);
    achievement("ACHIEVEMENT_BOUNTY_HUNTER", ACHIEVEMENT_BOUNTY_HUNTER);
    achievement("ACHIEVEMENT_DOUBLE_EVERYTHING", ACHIEVEMENT_DOUBLE_EVERYTHING);
    achievement("ACHIEVEMENT_COLLECTOR", ACHIEVEMENT_COLLECTOR);
}

} // namespace tambrell
