#pragma once
// The build's configuration: the shipped config/tambrell.json, the user's
// own $XDG_CONFIG_HOME/tambrell/tambrell.json over it when there is one, and
// files given by --config over both (a layer holds only the keys it changes). Every
// key is declared here with its type; an unknown key or a value of the wrong
// type stops start-up with one line naming the file, the key and what was
// expected.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tambrell {

class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Settings {
public:
    enum class Kind { Text, Bool, Integer, Number };
    struct Key {
        const char* Name;
        Kind Type;
        /// Allowed values of a text setting (empty: any text).
        std::vector<std::string> Choices;
        /// A web address that, when set, must be https.
        bool Https = false;
    };
    /// Every setting the game reads.
    static const std::vector<Key>& Keys();

    /// The committed defaults: config/tambrell.json beside the assets.
    static std::filesystem::path DefaultFile();
    /// The user's settings ($XDG_CONFIG_HOME/tambrell/tambrell.json, or
    /// ~/.config/...); empty when there is no home to put it in.
    static std::filesystem::path UserFile();
    /// Lays DefaultFile(), then UserFile() when it is there. Throws SettingsError.
    void LayerShipped();

    /// Reads `file` and lays it over what is loaded. Throws SettingsError.
    void Layer(const std::filesystem::path& file);
    /// Lays JSON over what is loaded (`origin` names it in errors).
    void LayerJson(const nlohmann::json& j, const std::string& origin);
    /// The text of a settings file that came from `origin` (its path), as Layer reads it.
    void LayerText(std::string_view text, const std::string& origin);

    std::string Text(const std::string& key) const;
    bool Bool(const std::string& key) const;
    long long Integer(const std::string& key) const;
    double Number(const std::string& key) const;
    bool Has(const std::string& key) const { return _values.contains(key); }
    /// Files layered so far, in order.
    const std::vector<std::string>& Sources() const { return _sources; }

private:
    const nlohmann::json& Value(const std::string& key, Kind kind) const;
    nlohmann::json _values = nlohmann::json::object();
    std::vector<std::string> _sources;
};

} // namespace tambrell
