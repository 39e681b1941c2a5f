#pragma once
// Shows a localization key's text in the label on the same object, in the
// current language, and follows every language change while enabled. Values
// for placeholders ("{err}", "{name}") are given by the code that shows it.

#include "engine/core/Object.h"

#include <map>
#include <string>

namespace tambrell {

class TranslatedText : public engine::Component {
public:
    /// Set in the scene, or by code before Refresh.
    std::string Key;
    /// On a television, this key instead (empty: Key), and this line height
    /// (fraction of the canvas height; 0 keeps the label's) so that it reads
    /// from a sofa.
    std::string TelevisionKey;
    float TelevisionLineHeight = 0;
    /// Placeholder -> value, replaced in the translation.
    std::map<std::string, std::string> Values;

    void SetKey(std::string key);
    void SetValue(const std::string& placeholder, std::string value);
    /// Writes the current translation into the label.
    void Refresh();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    int _listener = 0;
};

} // namespace tambrell
