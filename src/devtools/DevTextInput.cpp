/*
 * Turns key presses into edits of one short string while the linked selector is interactible, and
 * mirrors that string into a label.
 */
#include "devtools/DevTextInput.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Label.h"
#include "ui/MenuSelector.h"

namespace tambrell {

void DevTextInput::SetText(std::string text) {
    // A key typed into a full field makes 17 characters and is cut off again here, so the first 16
    // stay.
    if (text.size() > MAX_LENGTH) text.resize(MAX_LENGTH);
    _text = std::move(text);
    if (auto* label = Label.Get()) label->text = _text;
}

void DevTextInput::OnUpdate() {
    auto* focus = Focus.Get();
    if (!focus || !focus->IsInteractible()) return;
    auto& input = GetEngine().GetInput();
    std::string text = _text;
    // Backspace comes before the typed keys: on "12", Backspace and 5 in the same frame give "15".
    if (input.GetKeyDown(engine::Key::Backspace) && !text.empty()) text.pop_back();
    for (int k = static_cast<int>(engine::Key::Num0); k <= static_cast<int>(engine::Key::Num9); ++k)
        if (input.GetKeyDown(static_cast<engine::Key>(k)))
            text.push_back(static_cast<char>('0' + (k - static_cast<int>(engine::Key::Num0))));
    // Letters too: a developer can type a wrong value and see it refused.
    for (int k = static_cast<int>(engine::Key::A); k <= static_cast<int>(engine::Key::Z); ++k)
        if (input.GetKeyDown(static_cast<engine::Key>(k)))
            text.push_back(static_cast<char>('a' + (k - static_cast<int>(engine::Key::A))));
    if (text != _text) SetText(std::move(text));
}

} // namespace tambrell
