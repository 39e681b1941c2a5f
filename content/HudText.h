#pragma once
// The look of the game scene's interface texts: the display font, one line
// that shrinks to fit, and the translation of a key.

#include "content/Fonts.h"
#include "engine/math/Math.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiBuilder.h"
#include "ui/TranslatedText.h"

#include <string>

namespace tambrell::content {

/// The label shows the translation of `key` in the player's language; the
/// English text it was built with stays when no table is loaded.
inline void Translate(engine::ui::UiBuilder& label, const std::string& key) {
    label.Object().AddComponent<TranslatedText>().Key = key;
}

/// One line in the display font, shrunk to fit its box.
inline engine::ui::UiBuilder& Font(engine::ui::UiBuilder& b, float lineHeight, engine::Color c) {
    b.LineHeight(lineHeight).Color(c);
    b.GetLabel()->font = DisplayFont();
    b.GetLabel()->bestFit = true;
    b.GetLabel()->wrap = false;
    return b;
}

} // namespace tambrell::content
