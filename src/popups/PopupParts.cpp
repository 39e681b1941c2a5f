#include "popups/PopupParts.h"

#include "engine/ui/Label.h"

namespace tambrell::popup_parts {

void ShowKey(TranslatedText* text, const std::string& key) {
    if (!text) return;
    text->Values.clear();
    if (key.empty()) {
        ShowPlain(text, "");
        return;
    }
    text->SetKey(key);
}

void ShowPlain(TranslatedText* text, std::string plain) {
    if (!text) return;
    text->Key.clear();
    text->Values.clear();
    if (auto* label = text->Owner().GetComponent<engine::Label>()) label->text = std::move(plain);
}

void Listeners::Add(engine::Button* button, std::function<void()> action) {
    if (!button || !action) return;
    _added.emplace_back(engine::Ref<engine::Button>(button), button->OnClick.AddListener(std::move(action)));
}

void Listeners::RemoveAll() {
    for (auto& [button, id] : _added)
        if (button) button->OnClick.RemoveListener(id);
    _added.clear();
}

} // namespace tambrell::popup_parts
