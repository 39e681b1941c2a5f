#pragma once
// A yes/no question. The reversed layout swaps the two buttons' places (the
// exit question and the opt-out question use it), and with navigation keys
// also their left and right links and the button the focus starts on.

#include "core/Enum.h"
#include "engine/math/Math.h"
#include "popups/PopupBase.h"
#include "popups/PopupParts.h"

#include <array>
#include <functional>
#include <string>

namespace tambrell {

class DefaultSelector;
class MenuSelector;

class PopupSelection : public PopupBase {
public:
    static constexpr int DEFAULT_QUESTION_SIZE = 40;

    engine::Ref<TranslatedText> QuestionText;
    engine::Ref<TranslatedText> ConfirmText;
    engine::Ref<TranslatedText> RejectText;
    engine::Ref<engine::SceneObject> ConfirmButton;
    engine::Ref<engine::SceneObject> RejectButton;
    /// The two places (anchored positions) the buttons take.
    std::array<engine::Vec2, 2> Positions{};
    /// The buttons whose clicks take the listeners.
    engine::Ref<engine::Button> AnimatedButtonConfirm;
    engine::Ref<engine::Button> AnimatedButtonReject;
    /// The reject button's (0) and the confirm button's (1) selectors.
    std::array<engine::Ref<MenuSelector>, 2> Selectors;
    engine::Ref<tambrell::DefaultSelector> DefaultSelector;

    PopupSelection& SetDefault();
    PopupSelection& SetQuestionText(const std::string& key);
    PopupSelection& SetQuestionFont(Enum::Font font);
    /// The largest size the question may grow to when fitted to its box.
    PopupSelection& SetQuestionSize(int size);
    PopupSelection& SetConfirmText(const std::string& key);
    PopupSelection& SetRejectText(const std::string& key);
    PopupSelection& SetConfirmListener(std::function<void()> onConfirm);
    PopupSelection& SetRejectListener(std::function<void()> onReject);
    PopupSelection& SetReverse(bool isReverse);
    void Show() { ActivatePopup(); }
    void Close() { DeactivatePopup(); }

    Enum::Font QuestionFont() const { return _font; }
    int QuestionSize() const { return _size; }
    bool IsReverse() const { return _reverse; }

private:
    popup_parts::Listeners _listeners;
    Enum::Font _font = Enum::Font::Grafika;
    int _size = DEFAULT_QUESTION_SIZE;
    bool _reverse = false;
};

} // namespace tambrell
