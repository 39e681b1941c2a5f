#include "engine/i18n/Localization.h"

#include "engine/core/Log.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine {

void Localization::Load(const std::string& languageName, const nlohmann::json& table, std::string_view source) {
    std::string where = source.empty() ? fmt::format("localization \"{}\"", languageName) : std::string(source);
    if (!table.is_object())
        throw LocalizationError(fmt::format("{}: expected a JSON object of key -> text, got {}", where,
                                            std::string(table.type_name())));
    std::map<std::string, std::string, std::less<>> texts;
    for (const auto& [key, value] : table.items()) {
        if (!value.is_string())
            throw LocalizationError(
                fmt::format("{}: key \"{}\": expected a text, got {}", where, key, std::string(value.type_name())));
        texts.emplace(key, value.get<std::string>());
    }
    _tables[languageName] = std::move(texts);
    // A reload may fill keys that warned before.
    std::string prefix = languageName + '\n';
    for (auto it = _warned.lower_bound(prefix); it != _warned.end() && it->starts_with(prefix);)
        it = _warned.erase(it);
}

bool Localization::HasLanguage(std::string_view languageName) const {
    return _tables.find(languageName) != _tables.end();
}

std::vector<std::string> Localization::Languages() const {
    std::vector<std::string> names;
    for (const auto& [name, table] : _tables) names.push_back(name);
    return names;
}

bool Localization::SetLanguage(std::string_view languageName) {
    if (!HasLanguage(languageName)) {
        Log::Warning("Localization: language \"{}\" is not loaded; keeping \"{}\"", languageName, _current);
        return false;
    }
    if (_current == languageName) return true;
    _current = std::string(languageName);
    Refresh();
    return true;
}

std::string Localization::Get(std::string_view key) const {
    auto table = _tables.find(_current);
    if (table != _tables.end()) {
        auto text = table->second.find(key);
        if (text != table->second.end()) return text->second;
    }
    std::string warnKey = _current + '\n' + std::string(key);
    if (_warned.insert(warnKey).second)
        Log::Warning("Localization: key \"{}\" is missing in language \"{}\"", key, _current);
    return std::string(key);
}

bool Localization::Has(std::string_view key) const {
    auto table = _tables.find(_current);
    return table != _tables.end() && table->second.find(key) != table->second.end();
}

std::vector<std::string> Localization::Keys(std::string_view languageName) const {
    std::vector<std::string> keys;
    auto table = _tables.find(languageName);
    if (table == _tables.end()) return keys;
    for (const auto& [key, text] : table->second) keys.push_back(key);
    return keys;
}

std::string Localization::Replace(std::string_view text, std::string_view placeholder, std::string_view value) {
    std::string out;
    if (placeholder.empty()) return std::string(text);
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(placeholder, from)) != std::string_view::npos; from = at + placeholder.size()) {
        out.append(text.substr(from, at - from));
        out.append(value);
    }
    out.append(text.substr(from));
    return out;
}

std::string Localization::Replace(std::string_view text,
                                  std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    std::string out(text);
    for (const auto& [placeholder, value] : values) out = Replace(out, placeholder, value);
    return out;
}

std::set<std::string> Localization::Placeholders(std::string_view text) {
    std::set<std::string> found;
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        std::size_t close = text.find('}', open);
        if (close == std::string_view::npos) break;
        found.emplace(text.substr(open, close - open + 1));
    }
    return found;
}

int Localization::AddRefreshListener(Listener listener) {
    int id = _nextId++;
    _listeners.push_back({id, std::make_shared<Listener>(std::move(listener))});
    return id;
}

void Localization::RemoveRefreshListener(int id) {
    std::erase_if(_listeners, [id](const Entry& e) { return e.Id == id; });
}

void Localization::Refresh() {
    // Walk a snapshot of ids and look each one up again before calling it, so
    // listeners can change the list under us. The shared_ptr keeps a listener
    // that removes itself alive until it returns.
    std::vector<int> ids;
    ids.reserve(_listeners.size());
    for (const Entry& e : _listeners) ids.push_back(e.Id);
    for (int id : ids) {
        auto it = std::find_if(_listeners.begin(), _listeners.end(), [id](const Entry& e) { return e.Id == id; });
        if (it == _listeners.end()) continue;
        std::shared_ptr<Listener> callback = it->Callback;
        (*callback)();
    }
}

} // namespace engine
