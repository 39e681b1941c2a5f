#pragma once
// The options panel opened from the main menu. Four pages: the main page
// (music and sound-effects sliders, the game-services sign-in, language,
// fullscreen, and the ways to the other pages), the credits, the privacy
// policy (PolicyUI) and the data setting (ConsentSetting).
//
// Every change applies at once and is kept: the music follows its slider
// while it moves, and a volume reaches storage when the slider is released
// and at the latest VOLUME_SAVE_SECONDS after its last change, so quitting
// from this page loses nothing; closing the panel stores the device record
// too. Language and fullscreen are stored as they change.
//
// Keys: the arrows move the focus up and down the page and, on a slider,
// left and right move the slider; confirm on a slider mutes it or brings its
// sound back. Escape (or the pad's back) presses the visible page's back
// button, except while a popup is in the way or the policy is being fetched.
//
// Controls: a page of its own (ControlsSetting) where the keys and pad
// buttons are rebound. Reset progress asks twice (a second question after a
// first yes), keeps the whole store as a reset backup and only then resets
// the player record (ProgressReset); the game screen's panels follow.

#include "core/Enum.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Button;
class Slider;
} // namespace engine

namespace tambrell {

class ConsentSetting;
class ControlsSetting;
class MenuSelector;
class PolicyUI;
class TranslatedText;

class OptionUI : public engine::Component {
public:
    /// Real seconds after the last change of a slider by which it is stored.
    static constexpr double VOLUME_SAVE_SECONDS = 1;
    /// One arrow press on a slider.
    static constexpr float REMOTE_STEP = 0.1f;
    /// The languages the language button goes through, in order.
    static constexpr std::array<std::int32_t, 2> LANGUAGES{10, 20};

    // Set in the scene.
    engine::Ref<tambrell::PolicyUI> PolicyUI;
    engine::Ref<engine::Slider> VolumeBar;
    engine::Ref<engine::Slider> EffectsBar;
    engine::Ref<engine::SceneObject> LoginButton;
    engine::Ref<engine::SceneObject> ActiveLogin;
    engine::Ref<engine::SceneObject> DataSetting;
    /// Hidden when the build names no web site.
    engine::Ref<engine::SceneObject> WebsiteButton;
    engine::Ref<engine::SceneObject> MainContent;
    engine::Ref<engine::SceneObject> CreditContent;
    engine::Ref<engine::SceneObject> PolicyContent;
    engine::Ref<tambrell::ConsentSetting> ConsentSetting;
    engine::Ref<tambrell::ControlsSetting> ControlsSetting;
    engine::Ref<engine::Button> BackButton;
    engine::Ref<engine::Button> BackCredit;
    engine::Ref<engine::Button> BackPolicy;
    engine::Ref<engine::Button> BackDataSetting;
    engine::Ref<engine::Button> BackControls;
    /// The main page's selectors, top to bottom: Show links the shown ones
    /// into one column (a hidden control is skipped, never focused).
    std::vector<engine::Ref<MenuSelector>> MainFocusOrder;
    engine::Ref<MenuSelector> VolumeFocus;
    engine::Ref<MenuSelector> EffectsFocus;
    /// "On" or "Off" on the fullscreen button (the language button names its
    /// language through its own translation).
    engine::Ref<TranslatedText> FullscreenValue;

    void Show();
    void Close();
    void CheckLogin();
    void SetActiveCredit(bool isActive);
    void SetActiveConsent(bool isActive);
    void SetActivePolicy(bool isActive);
    void SetActiveControls(bool isActive);
    /// Asks twice; only a second yes resets (see the file comment).
    void ResetProgress();
    void SuccessPolicy();
    void FailedPolicy();
    /// The music slider's value into the device record; the music follows.
    void SetVolume();
    void setVolumeSliderRemote(float volume);
    /// The effects slider's value into the device record.
    void SetEffectsVolume();
    void setEffectsSliderRemote(float volume);
    /// Confirm on a slider: silence, or back to the level it had.
    void ToggleMute(Enum::AudioSource channel);
    /// The next language of LANGUAGES; the whole interface follows at once.
    void NextLanguage();
    void ToggleFullscreen();
    /// Stores the device record now (flushed) if a change waits.
    void SaveVolume();

    bool IsLoading() const { return _isLoading; }
    /// The page shown: "main", "credits", "policy", "data", "controls" or ""
    /// (closed).
    std::string Page() const;

protected:
    void OnUpdate() override;
    void OnDestroy() override;
    void OnQuit() override;

private:
    void RefreshLogin();
    void RefreshFullscreen();
    void RelinkMain();
    void ShowMain(bool shown);
    void VolumeChanged();
    void SaveDevice();
    bool ControlsShown() const;
    /// The question for the reset; `onYes` runs on its yes.
    void AskReset(const char* key, std::function<void()> onYes);
    engine::Routine AskResetAgain();
    void DoResetProgress();

    bool _isLoading = false;
    /// A volume change waits to be stored by this unscaled time (<0: none).
    double _saveDue = -1;
    /// The main page's control that opened the page shown now.
    engine::Ref<MenuSelector> _returnFocus;
    float _unmutedMusic = 1;
    float _unmutedEffects = 1;
};

} // namespace tambrell
