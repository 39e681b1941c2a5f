/*
 * Runs the options panel: Show fills the controls from the device record and opens the main page,
 * and the SetActive methods swap that page for another. A slider change goes into the device
 * record, is heard at once and sets a due time in _saveDue; OnUpdate stores the record when that
 * time comes, and closing, destroying or quitting stores it sooner. The policy page arrives late:
 * the main page stays up until PolicyUI reports back, and _isLoading holds off the back key and a
 * second request until then.
 */
#include "screens/OptionUI.h"

#include "core/AudioManager.h"
#include "core/Const.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/DataStatic.h"
#include "data/PlayerPrefManager.h"
#include "data/ProgressReset.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Window.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "popups/PopupInfo.h"
#include "popups/PopupManager.h"
#include "popups/PopupSelection.h"
#include "screens/ConsentSetting.h"
#include "screens/ControlsSetting.h"
#include "screens/GameScreen.h"
#include "screens/PolicyUI.h"
#include "server/LoginManager.h"
#include "ui/DefaultSelector.h"
#include "ui/MenuSelector.h"
#include "ui/NavigationKeys.h"
#include "ui/PopupGate.h"
#include "ui/TranslatedText.h"

#include <algorithm>
#include <cmath>

namespace tambrell {
namespace {

// Null until both the data holder and its device record exist, so callers test the result before
// they use it.
DeviceData* Device() { return DataSelf::GetInstance() ? DataSelf::GetInstance()->Device() : nullptr; }

bool Shown(const engine::Ref<engine::SceneObject>& o) { return o && o->ActiveInHierarchy(); }

void SetShown(const engine::Ref<engine::SceneObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

void Click(const engine::Ref<engine::Button>& button) {
    if (button) button->Press();
}

// Skipped without a device record, because the levels to apply are the ones kept there.
void SyncAudio() {
    if (auto* audio = AudioManager::Existing(); audio && Device()) audio->SyncVolume();
}

} // namespace

void OptionUI::Show() {
    Owner().SetActive(true);
    if (auto* device = Device()) {
        // Set without notifying: the slider's action would otherwise run SetVolume and schedule a
        // store for a value that was just read from the record.
        if (VolumeBar) VolumeBar->SetValueWithoutNotify(device->BGM);
        if (EffectsBar) EffectsBar->SetValueWithoutNotify(device->SFX);
    }
    RefreshLogin();
    RefreshFullscreen();
    // The panel always opens with the focus on its first control.
    _returnFocus = {};
    ShowMain(true);
    SetShown(CreditContent, false);
    SetShown(PolicyContent, false);
    if (ConsentSetting) ConsentSetting->Close();
    if (ControlsSetting) ControlsSetting->Close();
    auto* statics = DataStatic::GetInstance();
    SetShown(DataSetting, statics && statics->IsPlayServicesAvailable);
    SetShown(WebsiteButton, !Const::STUDIO_WEBSITE.empty());
    // Comes last because it links the controls that are active at this moment; the sign-in, data
    // and website controls have to be shown or hidden before it.
    RelinkMain();
}

void OptionUI::Close() {
    SaveDevice();
    Owner().SetActive(false);
}

// Looks at what is really active instead of keeping a page variable, so it stays right however a
// page was opened. While the policy is being fetched the answer is still "main".
std::string OptionUI::Page() const {
    if (!Owner().ActiveInHierarchy()) return "";
    if (Shown(MainContent)) return "main";
    if (Shown(CreditContent)) return "credits";
    if (Shown(PolicyContent)) return "policy";
    if (ConsentSetting && ConsentSetting->Owner().ActiveInHierarchy()) return "data";
    if (ControlsShown()) return "controls";
    return "";
}

bool OptionUI::ControlsShown() const { return ControlsSetting && ControlsSetting->Owner().ActiveInHierarchy(); }

// --- the pages -----------------------------------------------------------------------------

void OptionUI::ShowMain(bool shown) {
    if (!MainContent) return;
    if (!shown) {
        // Coming back from a page, the focus returns to the control that opened it.
        for (auto& s : MainFocusOrder)
            if (s && s->IsSelectActive()) _returnFocus = s;
    } else if (auto* defaults = MainContent->GetComponent<DefaultSelector>()) {
        // The remembered control wins; without one the first entry of MainFocusOrder is taken, and
        // with an empty list the default is left as it was.
        MenuSelector* first = _returnFocus ? _returnFocus.Get() : (MainFocusOrder.empty() ? nullptr : MainFocusOrder.front().Get());
        std::vector<MenuSelector*> others;
        for (auto& s : MainFocusOrder)
            if (s && s.Get() != first) others.push_back(s.Get());
        // The chosen control goes in as the default and the remaining ones as the others, before
        // the page is activated below.
        if (first) defaults->SetDefault(first, others);
    }
    SetShown(MainContent, shown);
}

void OptionUI::SetActiveCredit(bool isActive) {
    ShowMain(!isActive);
    SetShown(CreditContent, isActive);
}

void OptionUI::SetActiveConsent(bool isActive) {
    ShowMain(!isActive);
    if (!ConsentSetting) return;
    if (isActive) ConsentSetting->Show();
    else ConsentSetting->Close();
}

void OptionUI::SetActivePolicy(bool isActive) {
    // Leaving needs no fetch, so it takes effect at once. Opening only starts the request;
    // SuccessPolicy does the switch of pages when there is a text to show.
    if (!isActive) {
        ShowMain(true);
        SetShown(PolicyContent, false);
        return;
    }
    if (_isLoading) return;
    if (!PolicyUI) {
        engine::Log::Warning("OptionUI: no policy page in the scene");
        return;
    }
    // Set before the call, because SuccessPolicy and FailedPolicy clear it; set afterwards, it
    // could stay on after the answer and keep the back key dead.
    _isLoading = true;
    PolicyUI->ShowPolicy();
}

void OptionUI::SetActiveControls(bool isActive) {
    ShowMain(!isActive);
    if (!ControlsSetting) return;
    if (isActive) ControlsSetting->Show();
    else ControlsSetting->Close();
}

void OptionUI::SuccessPolicy() {
    // Cleared before the check below, so that a fetch which ends on a closed panel does not block
    // the next one.
    _isLoading = false;
    // The fetch may end after the player has left the panel.
    if (!Owner().ActiveInHierarchy()) return;
    ShowMain(false);
    SetShown(PolicyContent, true);
}

// The main page was never hidden for the request, so releasing the flag is enough to give the
// player the panel back.
void OptionUI::FailedPolicy() { _isLoading = false; }

// --- sign-in -------------------------------------------------------------------------------

void OptionUI::RefreshLogin() {
    auto* manager = Manager::GetInstance();
    bool signedIn = manager && manager->Login && manager->Login->IsPlatformLogin();
    SetShown(ActiveLogin, signedIn);
    SetShown(LoginButton, !signedIn);
}

void OptionUI::CheckLogin() {
    auto* manager = Manager::GetInstance();
    if (!manager || !manager->Login || manager->Login->IsPlatformLogin()) return;
    engine::Ref<OptionUI> self(this);
    // Only the game services and the server steps: the records held now
    // (and whatever of them is not stored yet) stay as they are.
    manager->Login->SignInServices([self] {
        // The sign-in can outlast this panel. The callback also runs when the sign-in fails or is
        // cancelled, and then the refresh just leaves the button in place.
        if (!self) return;
        self->RefreshLogin();
        self->RelinkMain();
    });
}

// --- volume --------------------------------------------------------------------------------

void OptionUI::SetVolume() {
    auto* device = Device();
    if (!device || !VolumeBar) return;
    device->BGM = VolumeBar->Value();
    VolumeChanged();
}

void OptionUI::SetEffectsVolume() {
    auto* device = Device();
    if (!device || !EffectsBar) return;
    device->SFX = EffectsBar->Value();
    VolumeChanged();
}

void OptionUI::VolumeChanged() {
    SyncAudio();
    // Each change moves the due time on, so a drag is stored once: changes at 10.0 and 10.4
    // seconds give one store at 11.4. Unscaled time keeps this going while the game's time is
    // slowed or stopped.
    _saveDue = GetEngine().GetTime().UnscaledTime() + VOLUME_SAVE_SECONDS;
}

namespace {

/// Steps land on whole hundredths: three steps down from 1 store 0.7, not
/// 0.6999999.
float Stepped(float value, float step) { return std::clamp(std::round((value + step) * 100) / 100, 0.0f, 1.0f); }

} // namespace

// Despite its name, `volume` is a signed change and not a level: 0.1 on a slider at 0.95 comes to
// 1.05 and is clamped to 1.
void OptionUI::setVolumeSliderRemote(float volume) {
    // The slider's value-changed action (SetVolume) applies it.
    if (VolumeBar) VolumeBar->SetValue(Stepped(VolumeBar->Value(), volume));
}

void OptionUI::setEffectsSliderRemote(float volume) {
    if (EffectsBar) EffectsBar->SetValue(Stepped(EffectsBar->Value(), volume));
}

// Remembers a level for each channel apart. At 0.7 the first confirm keeps 0.7 and sets 0, and the
// next brings 0.7 back. A slider moved down to 0 by other means returns to the level last muted,
// or to 1 if there was none. The record follows through the slider's own action.
void OptionUI::ToggleMute(Enum::AudioSource channel) {
    bool music = channel == Enum::AudioSource::BGM;
    auto& bar = music ? VolumeBar : EffectsBar;
    float& unmuted = music ? _unmutedMusic : _unmutedEffects;
    if (!bar) return;
    if (bar->Value() > 0) {
        unmuted = bar->Value();
        bar->SetValue(0);
    } else {
        bar->SetValue(unmuted > 0 ? unmuted : 1.0f);
    }
}

// A negative due time means that no change waits, so repeated calls do not write the record again.
void OptionUI::SaveVolume() {
    if (_saveDue < 0) return;
    SaveDevice();
}

void OptionUI::SaveDevice() {
    // Storing the record covers a waiting volume change as well, whichever setting caused the
    // save, so the timer is dropped here.
    _saveDue = -1;
    auto* manager = Manager::Existing();
    if (!manager || !manager->PlayerPref || !Device()) return;
    manager->PlayerPref->SaveTable<DeviceData>(true);
}

// --- language and display ------------------------------------------------------------------

void OptionUI::NextLanguage() {
    auto* device = Device();
    auto* data = DataSelf::GetInstance();
    if (!device || !data) return;
    auto at = std::find(LANGUAGES.begin(), LANGUAGES.end(), device->Language);
    // From the last entry, or from a value that is not in the list, it goes to the first: 10 gives
    // 20, 20 gives 10, and an unknown value gives 10.
    device->Language = at == LANGUAGES.end() || at + 1 == LANGUAGES.end() ? LANGUAGES.front() : *(at + 1);
    data->ApplyLanguage();
    SaveDevice();
}

void OptionUI::RefreshFullscreen() {
    auto* device = Device();
    // F11 switches the window without this page: the record follows the
    // window whenever the page looks.
    if (auto* window = GetEngine().GetWindow(); window && device && device->Fullscreen != window->Fullscreen()) {
        device->Fullscreen = window->Fullscreen();
        SaveDevice();
    }
    if (FullscreenValue) FullscreenValue->SetKey(device && device->Fullscreen ? "Options/On" : "Options/Off");
}

void OptionUI::ToggleFullscreen() {
    auto* device = Device();
    if (!device) return;
    device->Fullscreen = !device->Fullscreen;
    // The window is switched only where it differs from the new record, as the call is a toggle
    // and would otherwise turn a matching window the wrong way.
    if (auto* window = GetEngine().GetWindow(); window && window->Fullscreen() != device->Fullscreen)
        window->ToggleFullscreen();
    SaveDevice();
    // Compares record and window once more, so if the window did not switch, the record and the
    // label go back to its real state.
    RefreshFullscreen();
}

// --- reset progress ------------------------------------------------------------------------

void OptionUI::AskReset(const char* key, std::function<void()> onYes) {
    auto* manager = Manager::GetInstance();
    auto* question = manager && manager->Popup ? manager->Popup->Selection() : nullptr;
    if (!question) {
        engine::Log::Warning("OptionUI: no question popup; the progress is not reset");
        return;
    }
    // Reversed: the focus starts on "no", so a hasty confirm keeps the progress.
    question->SetQuestionText(key).SetConfirmListener(std::move(onYes)).SetReverse(true);
    question->Show();
}

// The first yes only starts a routine that asks again. Both callbacks hold a Ref, as the panel may
// be gone by the time the player answers.
void OptionUI::ResetProgress() {
    engine::Ref<OptionUI> self(this);
    AskReset("Options/ResetQuestion", [self] {
        if (self) self->StartRoutine(self->AskResetAgain());
    });
}

engine::Routine OptionUI::AskResetAgain() {
    // The first question is still closing.
    co_await engine::WaitUntil{[] { return !PopupBlocksInput(); }};
    engine::Ref<OptionUI> self(this);
    AskReset("Options/ResetQuestionAgain", [self] {
        if (self) self->DoResetProgress();
    });
}

void OptionUI::DoResetProgress() {
    // The namespace is needed: a bare ResetProgress() would name the member function and ask the
    // first question again.
    auto result = tambrell::ResetProgress();
    auto* manager = Manager::GetInstance();
    auto* info = manager && manager->Popup ? manager->Popup->Info() : nullptr;
    if (result.Done()) {
        // The game screen is told before the message popup is looked up, so it follows the new
        // record even when there is no popup to report in.
        if (auto* screen = GameScreen::Current()) screen->ProgressReset();
    }
    if (!info) return;
    info->SetKeyText(result.Done() ? "ProgressReset" : "ProgressNotReset");
    if (info->InfoText) {
        // The backup path is read only after a completed reset; a failed one fills {file} with
        // nothing and gives its reason through {err}.
        info->InfoText->SetValue("{file}", result.Done() ? result.Backup->string() : "");
        info->InfoText->SetValue("{err}", result.Error);
    }
    info->Show();
}

// --- keys ----------------------------------------------------------------------------------

void OptionUI::RelinkMain() {
    std::vector<MenuSelector*> shown;
    for (auto& s : MainFocusOrder)
        if (s && s->Owner().ActiveSelf()) shown.push_back(s.Get());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Hidden controls drop out of the column and the ends get no link. If the middle one of A,
        // B, C is hidden, A's down leads to C and C's up to A.
        shown[i]->SetLink(Enum::SelectDirection::Up, i > 0 ? shown[i - 1] : nullptr);
        shown[i]->SetLink(Enum::SelectDirection::Down, i + 1 < shown.size() ? shown[i + 1] : nullptr);
    }
    // A focus left on a control that has just hidden moves to its neighbour.
    for (auto& s : MainFocusOrder) {
        if (!s || s->Owner().ActiveSelf() || !s->SelectObject || !s->SelectObject->ActiveSelf()) continue;
        s->SetSelect(false, false);
        // The first shown control takes the focus, wherever in the column the hidden one stood.
        if (!shown.empty()) shown.front()->SetSelect(true, false);
    }
}

void OptionUI::OnUpdate() {
    // Runs before the popup check, so an open popup does not hold back a store that is due.
    if (_saveDue >= 0 && GetEngine().GetTime().UnscaledTime() >= _saveDue) SaveDevice();
    auto& input = GetEngine().GetInput();
    if (PopupBlocksInput()) return;
    if (Shown(MainContent)) {
        float step = input.GetKeyDown(engine::Key::Right) ? REMOTE_STEP
                     : input.GetKeyDown(engine::Key::Left) ? -REMOTE_STEP
                                                           : 0.0f;
        // A slider the pointer selected moves with the arrows by itself.
        if (step != 0 && VolumeFocus && VolumeFocus->IsSelectActive() && VolumeBar && !VolumeBar->IsSelected())
            setVolumeSliderRemote(step);
        if (step != 0 && EffectsFocus && EffectsFocus->IsSelectActive() && EffectsBar && !EffectsBar->IsSelected())
            setEffectsSliderRemote(step);
    }
    // Back presses the page's own button instead of closing the page directly, so keys and pointer
    // go the same way. The pages are tried in turn and one button at most is pressed.
    if (!NavigationKeys::BackDown(input) || _isLoading) return;
    if (Shown(MainContent)) Click(BackButton);
    else if (Shown(CreditContent)) Click(BackCredit);
    else if (Shown(PolicyContent)) Click(BackPolicy);
    else if (ConsentSetting && ConsentSetting->Owner().ActiveInHierarchy()) Click(BackDataSetting);
    else if (ControlsShown() && !ControlsSetting->IsCapturing()) Click(BackControls);
}

void OptionUI::OnDestroy() {
    // The panel goes with a change not stored yet.
    SaveVolume();
}

void OptionUI::OnQuit() {
    // The window closed within a second of a change: store it now. The
    // service registry already refuses lookups while quitting, so the store
    // is found directly (it keeps the records' holder it has used before).
    if (_saveDue < 0) return;
    _saveDue = -1;
    if (auto* pref = GetEngine().FindComponent<PlayerPrefManager>()) pref->SaveTable<DeviceData>(true);
}

} // namespace tambrell
