#pragma once
// Localization tables: key -> text for each loaded language, the current
// language, placeholder filling and the refresh of every shown text.
//
// Languages are named by the system-language member names ("English",
// "Indonesian"). A key missing from the current language shows as the key
// itself, so a gap is visible on screen instead of an empty label, and is
// logged as a warning once per language and key.

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

/// A localization file that is not an object of key -> text.
class LocalizationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Localization {
public:
    using Listener = std::function<void()>;

    /// Adds or replaces the table of `languageName` from a JSON object whose
    /// members are all strings. `source` names the file in errors. On error
    /// nothing of the table is kept (an already loaded table stays as it was).
    void Load(const std::string& languageName, const nlohmann::json& table, std::string_view source = {});

    bool HasLanguage(std::string_view languageName) const;
    std::vector<std::string> Languages() const;

    /// Switches to a loaded language and refreshes every listener when the
    /// language changed. An unknown language is refused with a warning and the
    /// current one stays (returns false).
    bool SetLanguage(std::string_view languageName);
    /// Empty until the first successful SetLanguage.
    const std::string& CurrentLanguage() const { return _current; }

    /// The text of `key` in the current language, or the key itself.
    std::string Get(std::string_view key) const;
    bool Has(std::string_view key) const;
    /// The keys of one language, sorted (empty for an unknown language).
    std::vector<std::string> Keys(std::string_view languageName) const;

    /// `text` with every "{name}" replaced by `value` ("{err}" -> "1004").
    static std::string Replace(std::string_view text, std::string_view placeholder, std::string_view value);
    /// Several replacements in one go, e.g. {{"{name}", "Tambrell"}}.
    static std::string Replace(std::string_view text,
                               std::initializer_list<std::pair<std::string_view, std::string_view>> values);
    /// The placeholders ("{...}") that `text` contains, sorted, each once.
    static std::set<std::string> Placeholders(std::string_view text);

    /// Returns an id for RemoveRefreshListener.
    int AddRefreshListener(Listener listener);
    void RemoveRefreshListener(int id);
    /// Calls every listener registered when the refresh starts, in the order
    /// they were added. A listener may add or remove listeners (itself
    /// included) while it runs: removed ones are not called any more, added ones
    /// wait for the next refresh.
    void Refresh();

private:
    struct Entry {
        int Id;
        std::shared_ptr<Listener> Callback;
    };

    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> _tables;
    std::string _current;
    mutable std::set<std::string, std::less<>> _warned;
    std::vector<Entry> _listeners;
    int _nextId = 1;
};

} // namespace engine
