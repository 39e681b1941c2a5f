#pragma once
// Small pieces every popup uses: showing a localization key or a plain text
// in a translated label, and click handlers that a popup's reset can take off
// again without touching the button's own binding (its Close).

#include "engine/ui/Button.h"
#include "ui/TranslatedText.h"

#include <functional>
#include <string>
#include <vector>

namespace tambrell::popup_parts {

/// The label shows `key`'s translation, without any earlier placeholder value.
void ShowKey(TranslatedText* text, const std::string& key);
/// The label shows `text` as given; language changes leave it alone.
void ShowPlain(TranslatedText* text, std::string plain);

/// Clicks handlers added by a popup's setters, removable all at once.
class Listeners {
public:
    /// Adds `action` to `button`'s clicks; nothing when either is missing.
    void Add(engine::Button* button, std::function<void()> action);
    void RemoveAll();

private:
    std::vector<std::pair<engine::Ref<engine::Button>, int>> _added;
};

} // namespace tambrell::popup_parts
