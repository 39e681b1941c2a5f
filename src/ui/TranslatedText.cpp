#include "ui/TranslatedText.h"

#include "core/Helper.h"
#include "core/Singleton.h"
#include "data/DataSelf.h"
#include "engine/ui/Label.h"

namespace tambrell {
namespace {
engine::Localization* Table() {
    auto* data = DataSelf::GetInstance();
    auto* object = data ? data->Localization() : nullptr;
    return object ? &object->Table : nullptr;
}
} // namespace

void TranslatedText::SetKey(std::string key) {
    Key = std::move(key);
    Refresh();
}

void TranslatedText::SetValue(const std::string& placeholder, std::string value) {
    Values[placeholder] = std::move(value);
    Refresh();
}

void TranslatedText::Refresh() {
    auto* label = Owner().GetComponent<engine::Label>();
    auto* table = Table();
    if (!label || !table || Key.empty()) return;
    const bool television = (!TelevisionKey.empty() || TelevisionLineHeight > 0) && Helper::IsAndroidTv();
    if (television && TelevisionLineHeight > 0) label->lineHeight = TelevisionLineHeight;
    std::string text = table->Get(television && !TelevisionKey.empty() ? TelevisionKey : Key);
    for (auto& [placeholder, value] : Values) text = engine::Localization::Replace(text, placeholder, value);
    label->text = std::move(text);
}

void TranslatedText::OnEnable() {
    if (auto* table = Table()) {
        engine::Ref<TranslatedText> self(this);
        _listener = table->AddRefreshListener([self] {
            if (auto* t = self.Get()) t->Refresh();
        });
    }
    Refresh();
}

void TranslatedText::OnDisable() {
    // At quit the localization table goes with everything else; there is
    // no listener left to take off it.
    if (!_listener || SingletonBase::Quitting()) {
        _listener = 0;
        return;
    }
    if (auto* table = Table()) table->RemoveRefreshListener(_listener);
    _listener = 0;
}

} // namespace tambrell
