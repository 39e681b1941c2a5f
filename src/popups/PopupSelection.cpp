#include "popups/PopupSelection.h"

#include "core/Helper.h"
#include "data/DataStatic.h"
#include "engine/core/Log.h"
#include "engine/render/Font.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "ui/DefaultSelector.h"
#include "ui/MenuSelector.h"

namespace tambrell {

using namespace popup_parts;

namespace {
// Automatic text sizes are in points of the 1920-high reference canvas; the
// label's size is a fraction of the canvas height.
constexpr float REFERENCE_HEIGHT = 1920;
} // namespace

PopupSelection& PopupSelection::SetDefault() {
    SetQuestionText("");
    SetQuestionFont(Enum::Font::Grafika);
    SetQuestionSize(DEFAULT_QUESTION_SIZE);
    SetConfirmText("Popup/Yes");
    SetRejectText("Popup/No");
    _listeners.RemoveAll();
    return SetReverse(false);
}

PopupSelection& PopupSelection::SetQuestionText(const std::string& key) {
    ShowKey(QuestionText.Get(), key);
    return *this;
}

PopupSelection& PopupSelection::SetQuestionFont(Enum::Font font) {
    _font = font;
    auto* statics = DataStatic::GetInstance();
    auto* label = QuestionText ? QuestionText->Owner().GetComponent<engine::Label>() : nullptr;
    if (!statics || !label) return *this;
    auto it = statics->FontData().find(font);
    if (it != statics->FontData().end() && it->second) {
        try {
            label->font = engine::Font::FromAsset(*it->second);
        } catch (const std::exception& e) {
            engine::Log::Warning("[POPUP] font {} not usable, the question keeps its font: {}", Enum::Name(font),
                                 e.what());
        }
    }
    return *this;
}

PopupSelection& PopupSelection::SetQuestionSize(int size) {
    _size = size;
    if (auto* label = QuestionText ? QuestionText->Owner().GetComponent<engine::Label>() : nullptr) {
        label->lineHeight = static_cast<float>(size) / REFERENCE_HEIGHT;
        label->bestFit = true;
    }
    return *this;
}

PopupSelection& PopupSelection::SetConfirmText(const std::string& key) {
    ShowKey(ConfirmText.Get(), key);
    return *this;
}

PopupSelection& PopupSelection::SetRejectText(const std::string& key) {
    ShowKey(RejectText.Get(), key);
    return *this;
}

PopupSelection& PopupSelection::SetConfirmListener(std::function<void()> onConfirm) {
    _listeners.Add(AnimatedButtonConfirm.Get(), std::move(onConfirm));
    return *this;
}

PopupSelection& PopupSelection::SetRejectListener(std::function<void()> onReject) {
    _listeners.Add(AnimatedButtonReject.Get(), std::move(onReject));
    return *this;
}

PopupSelection& PopupSelection::SetReverse(bool isReverse) {
    _reverse = isReverse;
    auto place = [](engine::SceneObject* button, engine::Vec2 at) {
        if (auto* rect = button ? button->GetComponent<engine::RectTransform>() : nullptr) rect->AnchoredPosition = at;
    };
    place(ConfirmButton.Get(), Positions[isReverse ? 0 : 1]);
    place(RejectButton.Get(), Positions[isReverse ? 1 : 0]);
    if (!Helper::HasKeyNavigation()) return *this;
    auto* first = Selectors[0].Get();
    auto* second = Selectors[1].Get();
    if (!first || !second) return *this;
    using D = Enum::SelectDirection;
    for (auto* s : {first, second})
        for (D d : {D::Left, D::Right, D::Up, D::Down}) s->SetLink(d, nullptr);
    first->SetLink(isReverse ? D::Left : D::Right, second);
    second->SetLink(isReverse ? D::Right : D::Left, first);
    if (auto* defaults = DefaultSelector.Get()) {
        if (isReverse) defaults->SetDefault(first, {second});
        else defaults->SetDefault(second, {first});
    }
    return *this;
}

} // namespace tambrell
