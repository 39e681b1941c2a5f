#pragma once
// The tutorial a player sees: a row of cards, one explanation each, swiped
// or stepped through with the arrows (or the pad); a page indicator shows
// the current card and a line under the cards explains it, with the touch
// texts on a phone and the remote's texts on a television. The game screen
// opens it on the first start; closing it marks the tutorial as done in the
// player record.
//
// Shown by the game screen (not strict), the close control appears on the
// last card only, and the main menu's selectors are away until it closes,
// when the menu's default selection takes the focus again. Strict, the close
// control shows on every card and the menu is left alone.

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

#include <array>
#include <optional>

namespace engine {
class Button;
}

namespace tambrell {

class Carousel;
class Container;
class DefaultSelector;
class DragSnapper;
class MenuSelector;
class TranslatedText;
class TutorialPictures;

class TutorialUI : public engine::Component {
public:
    /// How far one key step nudges the row before it snaps (of its 0..1 span).
    static constexpr float KEY_NUDGE = 0.05f;

    // Set in the scene.
    engine::Ref<DragSnapper> Snapper;
    engine::Ref<tambrell::Container> Container;
    engine::Ref<tambrell::Carousel> Carousel;
    /// The scale of a card that is not the current one.
    float Scale = 0.5f;
    /// The close control and its button.
    engine::Ref<engine::SceneObject> Trigger;
    engine::Ref<engine::Button> ButtonTrigger;
    engine::Ref<TranslatedText> InfoText;
    engine::Ref<DefaultSelector> MenuDefault;
    /// Switched off while the cards show.
    engine::Ref<MenuSelector> TutorialMenuSelector;
    /// Draws the cards' pictures from the table, where there is a renderer.
    engine::Ref<TutorialPictures> Pictures;

    void Show(bool isStrict);
    /// Bound to the close control: only while it shows.
    void Close();

    /// The snapper's notice that a snap to card `index` starts, taking
    /// `duration` seconds (0 or less: at once).
    void OnStartChange(int index, float duration);

    int Index() const { return _index; }
    bool IsStrict() const { return _isStrict; }
    bool IsAndroidTv() const { return _isAndroidTv; }
    int CardCount() const;
    /// The text key of the current card.
    std::string InfoKey() const;

protected:
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    void Sync();
    void Step(int delta);
    void ScaleCard(int slot, int card, float target, float duration);
    engine::Routine ScaleTowards(int slot, engine::Ref<engine::SceneObject> card, float target, float duration);
    void StopScaling();
    void CopyTelevision();

    bool _isStrict = false;
    int _index = 0;
    std::array<engine::RoutineHandle, 2> _routines{};
    bool _isAndroidTv = false;
    /// A key step pressed while the row was still snapping: taken when it stops.
    std::optional<int> _pendingStep;
};

} // namespace tambrell
