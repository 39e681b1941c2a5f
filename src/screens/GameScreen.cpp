/*
 * Switches the game scene between the menu, the table and the panels by showing and hiding scene
 * objects around one shared stage. OnStart hides them and signs the player in; OnLoginFinished
 * then sets the stage up in menu mode and ends with the base class's StartAsync. The shared state
 * is checkmenu: start-up, Play and SetUpGame write it, while the back key, ScreenState and the
 * table (through InMenu) read it. Stages are made from the player record's CurrentStage, so the
 * record must be up to date before SetUpGame runs. Most scene pieces are optional, and a step
 * whose piece is absent is skipped or logged.
 */
#include "screens/GameScreen.h"
#include "screens/OptionUI.h"

#include "core/AudioManager.h"
#include "core/Helper.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/PlayerPrefManager.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Label.h"
#include "gameplay/BallPower.h"
#include "gameplay/BouncyBalls.h"
#include "gameplay/CameraFeedback.h"
#include "gameplay/Scoring.h"
#include "gameplay/StageSettings.h"
#include "meta/BonusPrizeSettings.h"
#include "meta/InventoryUI.h"
#include "meta/SlotMachineManager.h"
#include "meta/PopupGameOver.h"
#include "popups/PopupManager.h"
#include "popups/PopupPauseGame.h"
#include "popups/PopupSelection.h"
#include "server/LoginManager.h"
#include "tutorial/TutorialUI.h"
#include "ui/DefaultSelector.h"
#include "ui/MenuSelector.h"
#include "ui/NavigationKeys.h"
#include "ui/PopupGate.h"
#include "ui/SlidingNumber.h"

#include <algorithm>
#include <cmath>

namespace tambrell {
namespace {

constexpr double TRAIL_LINGER_SECONDS = 1;
/// Where score labels still in flight wait, out of sight, when a stage is
/// set up again.
const engine::Vec3 PARKED{100, 100, 0};

UserData* Player() { return DataSelf::GetInstance() ? DataSelf::GetInstance()->User() : nullptr; }

// Asks about the whole hierarchy: a panel that is active itself but sits under a hidden parent
// does not count as shown.
bool Shown(const engine::Ref<engine::SceneObject>& o) { return o && o->ActiveInHierarchy(); }

void SetShown(const engine::Ref<engine::SceneObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

PopupManager* Popups() {
    auto* manager = Manager::GetInstance();
    return manager ? manager->Popup : nullptr;
}

void PlaySound(Enum::Sound sound) {
    if (auto* manager = Manager::GetInstance(); manager && manager->Audio) manager->Audio->PlayOneShot(sound);
}

} // namespace

// The set keeps the whole message, so a call repeated on each contact logs one line, while two
// different messages about the same piece each get theirs.
void GameScreen::WarnMissing(const std::string& what) {
    if (!_warned.insert(what).second) return;
    engine::Log::Warning("GameScreen: no {} in the scene", what);
}

GameScreen* GameScreen::Current() { return dynamic_cast<GameScreen*>(ScreenBase::GetInstance()); }

void GameScreen::OnCreate() {
    ScreenBase::OnCreate();
    // Both registrations hand out this object, and OnDestroy takes both back so that neither
    // outlives the screen.
    RegisterHost();
    IStageFlow::Register(this);
}

void GameScreen::OnDestroy() {
    UnregisterHost();
    IStageFlow::Unregister(this);
}

// --- start-up ------------------------------------------------------------------------------

void GameScreen::OnStart() {
    // The loading cover stays up until the end of OnLoginFinished; ScreenState answers "loading"
    // as long as it is active.
    if (auto* manager = Manager::GetInstance(); manager && manager->FrontLoading()) manager->FrontLoading()->SetActive(true);
    _isAndroidTv = Helper::IsAndroidTv();
    engine::Log::Info("GameScreen started (television: {})", _isAndroidTv ? "yes" : "no");
    // Nothing of the table or the menu shows behind the sign-in's questions:
    // the player's stage is not known until the records are loaded.
    SetShown(MenuUI, false);
    SetShown(MainGameUI, false);
    SetShown(GameWorld, false);
    auto* login = Manager::GetInstance()->Login;
    // Sign-in may finish after this screen is gone. The reference then reads as empty and the
    // callback does nothing, where a plain this would dangle.
    engine::Ref<GameScreen> self(this);
    login->DoLoginSequence([self] {
        if (!self) return;
        self->OnLoginFinished();
    });
}

void GameScreen::OnLoginFinished() {
    if (ScoreList) ScoreList->init();
    else engine::Log::Warning("GameScreen: no score table in the scene; contacts score nothing");
    // The machine's tables (and a prize a closed window left pending).
    if (SlotMachineManager) SlotMachineManager->init();
    auto* user = Player();
    // The table stands in menu mode from the first start on, so the keys
    // that drive the menu never aim or launch the ball behind it.
    checkmenu = true;
    // The stage needs both the rules and a player record. A missing record is passed over quietly
    // here, and only missing rules are logged.
    if (StageSettings && user) StageSettings->SetStage(user->CurrentStage, true);
    else if (!StageSettings) engine::Log::Warning("GameScreen: no stage rules in the scene; no stage is played");
    // The table dressed in what is equipped.
    if (Inventory) Inventory->Init();
    RefreshNumber();
    RefreshMenuStage();
    SetShown(MainMenuSelector, true);
    // First start: the cards come over the menu, and the menu's selectors
    // wait until they close.
    if (user && !user->HasDoneTutorial()) {
        // The class name is qualified because the member TutorialUI, a scene object, hides it
        // inside this class. The same holds for OptionUI further down.
        if (auto* cards = TutorialUI ? TutorialUI->GetComponent<tambrell::TutorialUI>() : nullptr) cards->Show(false);
        else WarnMissing("tutorial cards; a first start goes to the menu");
    }
    SetShown(GameWorld, true);
    if (CameraPosition) {
        CameraPosition->IsPlayStage = false;
        CameraPosition->SetMenuUI();
    } else {
        // With no camera component to call SetMenuUI on, the menu is shown directly.
        SetShown(MenuUI, true);
    }
    if (auto* manager = Manager::GetInstance(); manager && manager->Audio) {
        // A failure to get or start the music must not escape: the lines after it take the loading
        // cover away and finish the start.
        try {
            auto& music = manager->Audio->GetAudioSource(Enum::Sound::MainBGM);
            music.Loop = true;
            music.Play();
        } catch (const std::exception& e) {
            engine::Log::Warning("GameScreen: no menu music: {}", e.what());
        }
    }
    if (auto* manager = Manager::GetInstance(); manager && manager->FrontLoading())
        manager->FrontLoading()->SetActive(false);
    // Comes last, so the base start step runs with the stage, the menu and the counters in place.
    StartAsync();
}

// --- the menu and play -------------------------------------------------------------------------

void GameScreen::Play() {
    // Both conditions must hold for the call to be dropped. From the menu checkmenu is true, so
    // the first press always goes through, and a second press while the camera travels is ignored.
    if (!checkmenu && CameraPosition && CameraPosition->IsPlayStage) return; // already in play
    checkmenu = false;
    // The stage set up behind the menu is now the one in play: remaking it
    // (a revive, a new layout) must bring the shot controls, not hide them.
    if (StageSettings) StageSettings->_isGotoMenu = false;
    if (BallPower) BallPower->SetToDefault(false);
    else WarnMissing("shot controls");
    // The menu goes at once; the HUD comes when the camera has reached the table.
    SetMenuShown(false);
    SetShown(GameWorld, true);
    if (CameraPosition) CameraPosition->IsPlayStage = true;
    // With an animator only the trigger is fired here. Without one there is no camera trip to wait
    // for, so the HUD and the aiming line come at once.
    if (CameraAnimator) CameraAnimator->SetTrigger("play");
    else {
        SetShown(MainGameUI, true);
        if (BallPower) BallPower->SetActiveLine();
    }
}

void GameScreen::BackMainMenu() {
    RefreshNumber();
    // Puts the table in menu mode before the HUD goes and the camera leaves, so shots are already
    // ignored during the trip back.
    SetUpGame(true);
    SetShown(MainGameUI, false);
    if (CameraPosition) CameraPosition->IsPlayStage = false;
    // As in Play, the menu is brought up here only when there is no animator to trigger.
    if (CameraAnimator) CameraAnimator->SetTrigger("back");
    else SetMenuShown(true);
    RefreshMenuStage();
}

void GameScreen::SetUpGame(bool menu) {
    // Written before SetStage, so code that asks InMenu while the stage is being made gets the new
    // mode.
    checkmenu = menu;
    // Labels in use are only moved out of sight, not returned to the pool; they still come back
    // through ReturnObjectScore.
    if (ScoreObjectPooler)
        for (auto& label : ScoreObjectPooler->GetAllUsedObjects())
            if (label) label->GetTransform().SetPosition(PARKED);
    auto* user = Player();
    if (StageSettings && user) StageSettings->SetStage(user->CurrentStage, menu);
}

void GameScreen::ReviveStage() {
    if (StageSettings) StageSettings->ReviveBall();
}

void GameScreen::RefreshNumber() {
    auto* user = Player();
    if (!user) return;
    for (auto& counter : DollarNumber)
        if (counter) counter->SetNumber(static_cast<float>(user->UserTotalDollar));
}

// Ends in menu mode whatever was on before, since SetUpGame(true) remakes the stage from the
// record that was just reset.
void GameScreen::ProgressReset() {
    if (Inventory) Inventory->Init();
    SetUpGame(true);
    RefreshNumber();
    RefreshMenuStage();
}

void GameScreen::RefreshMenuStage() {
    auto* user = Player();
    if (MenuStageText && user) MenuStageText->text = "STAGE " + std::to_string(user->CurrentStage);
}

// Both focus steps come before SetShown: on hiding, the selected control is read while the menu is
// still up; on showing, the default is set before the menu's objects turn active.
void GameScreen::SetMenuShown(bool shown) {
    if (!shown && MainMenuSelector) {
        // Coming back, the focus returns to the control that was left.
        for (auto* selector : MainMenuSelector->GetComponentsInChildren<MenuSelector>())
            if (selector->IsSelectActive()) _menuFocus = engine::Ref<MenuSelector>(selector);
    }
    if (shown && MainMenuSelector) {
        if (auto* defaults = MainMenuSelector->GetComponent<DefaultSelector>(); defaults && _menuFocus) {
            std::vector<MenuSelector*> others;
            // Searches with true, unlike the search above, because the menu may still be hidden at
            // this point and its inactive selectors are wanted too.
            for (auto* selector : MainMenuSelector->GetComponentsInChildren<MenuSelector>(true))
                if (selector != _menuFocus.Get()) others.push_back(selector);
            defaults->SetDefault(_menuFocus.Get(), others);
        }
    }
    SetShown(MenuUI, shown);
}

// --- the menu's panels ---------------------------------------------------------------------------

void GameScreen::SetActiveOption(bool check) {
    // The panel's own Show and Close are used when it has the component, so its opening and
    // closing steps run; otherwise the object is just switched on or off.
    if (auto* options = OptionUI ? OptionUI->GetComponent<tambrell::OptionUI>() : nullptr)
        check ? options->Show() : options->Close();
    else SetShown(OptionUI, check);
    SetMenuShown(!check);
    SetShown(GameWorld, !check);
}

void GameScreen::SetActiveGacha(bool check) {
    SetShown(GachaUI, check);
    SetMenuShown(!check);
    SetShown(GameWorld, !check);
    // Dollars may have changed on this panel, so the counters are read again from the record on
    // the way out.
    if (!check) RefreshNumber();
}

void GameScreen::SetActiveInventory(bool check) {
    // The shop's world takes the place of the table's: exactly one of the two is asked to be shown
    // after each call.
    SetShown(ShopWorld, check);
    SetShown(InventoryUI, check);
    SetMenuShown(!check);
    SetShown(GameWorld, !check);
}

// --- pause and leaving ---------------------------------------------------------------------------------

void GameScreen::PauseGame() {
    auto* popups = Popups();
    auto* pause = popups ? popups->Pause() : nullptr;
    // Leaves before the game is paused. Pausing without the popup would stop the table with no
    // menu from which to resume it.
    if (!pause) {
        WarnMissing("pause menu");
        return;
    }
    engine::Ref<GameScreen> self(this);
    pause->SetConfirmListener([self] {
        if (self) self->SetPauseFalse();
    });
    // Rejecting the pause menu does not leave at once; it asks the exit question first, and only a
    // yes there reaches PauseToMenu.
    pause->SetRejectListener([self] {
        if (self) self->ExitPrompt();
    });
    pause->Show();
    if (BallPower) BallPower->SetActiveTVController(false);
    if (StageSettings) StageSettings->SetPauseGame(true);
}

// Undoes the two changes PauseGame made after showing the popup: the paused stage and the
// switched-off TV controller.
void GameScreen::SetPauseFalse() {
    if (StageSettings) StageSettings->SetPauseGame(false);
    if (BallPower) BallPower->SetActiveTVController(true);
}

void GameScreen::ExitPrompt() {
    engine::Ref<GameScreen> self(this);
    AskExit([self] {
        if (self) self->PauseToMenu();
    });
}

void GameScreen::PauseToMenu() {
    // Normal speed before the stage is reset, so the menu never runs paused.
    if (StageSettings) StageSettings->SetFastGame(false);
    // The table is back in menu mode before the pause popup closes, so closing it never uncovers a
    // stage in play.
    BackMainMenu();
    if (auto* popups = Popups(); popups && popups->Pause()) popups->Pause()->Close();
    if (BallPower) BallPower->SetActiveTVController(true);
}

void GameScreen::AskExit(std::function<void()> onConfirm) {
    auto* popups = Popups();
    auto* question = popups ? popups->Selection() : nullptr;
    // Without the popup nothing is asked and onConfirm never runs; leaving always needs an
    // explicit yes.
    if (!question) {
        WarnMissing("question popup");
        return;
    }
    // Shared by leaving the stage and quitting the game; the two differ only in the onConfirm they
    // pass. It is set before Show, so the question never appears with an earlier caller's answer.
    question->SetQuestionText("Popup/ExitGame")
        .SetConfirmListener(std::move(onConfirm))
        .SetQuestionSize(EXIT_QUESTION_SIZE)
        .SetReverse(true);
    question->Show();
}

void GameScreen::QuitGame() {
    engine::Log::Info("GameScreen: the player quits");
    // The platform's device ends the process itself where there is one; elsewhere the engine is
    // asked to quit.
    if (auto& device = GetEngine().GetPlatform().Device) device->ExitProcess(0);
    else GetEngine().RequestQuit();
}

// Looks through the whole popup stack, so a pause menu lying under the exit question is still
// found.
bool GameScreen::PausePopupOpen() const {
    for (auto* popup : PopupBase::PopupStack())
        if (dynamic_cast<PopupPauseGame*>(popup)) return true;
    return false;
}

void GameScreen::OnUpdate() { HandleEscape(); }

void GameScreen::HandleEscape() {
    // A popup that blocks input or the tutorial cards keep the back key to themselves; without
    // this test one press could act on them and open a pause or exit question as well.
    if (!NavigationKeys::BackDown(GetEngine().GetInput()) || PopupBlocksInput() || Shown(TutorialUI)) return;
    if (Shown(MainGameUI)) {
        // While the HUD is up but the table is in menu mode, the press is swallowed and does not
        // fall through to the quit question.
        if (!checkmenu) PauseGame();
        return;
    }
    if (Shown(MenuUI)) {
        PlaySound(Enum::Sound::CloseButton);
        engine::Ref<GameScreen> self(this);
        AskExit([self] {
            if (self) self->QuitGame();
        });
    }
    // The menu's panels handle their own back key.
}

// --- the end of a stage ----------------------------------------------------------------------------------

void GameScreen::GameOver(bool IsWin, int score, int dollar) {
    (IsWin ? _stagesWon : _stagesLost) += 1;
    engine::Log::Info("stage {} {}, score {}, dollars {}", StageSettings ? static_cast<int>(StageSettings->_stageNow) : 0,
                      IsWin ? "won" : "lost", score, dollar);
    // The win or loss is already counted and logged by now, so both hold even when there is no
    // popup to show the result.
    auto* popups = Popups();
    auto* popup = popups ? popups->GameOver() : nullptr;
    if (!popup) {
        WarnMissing("game-over popup; the stage's result goes nowhere");
        return;
    }
    popup->Show(IsWin, score, dollar);
}

// Takes no stage number: SetUpGame reads CurrentStage, so whoever calls this must have advanced
// the record first. With CurrentStage at 8, stage 8 is set up and the menu line reads "STAGE 8".
void GameScreen::NextStage() {
    RefreshMenuStage();
    SetUpGame(false);
    if (BallPower) BallPower->SetActiveLine();
}

// The same path serves a retry, because an unchanged CurrentStage sets up the same stage again.
void GameScreen::Retry() { NextStage(); }

// The bonus prize counts as part of the stage's end, so ScreenState stays at "gameover" while
// either popup is in the stack.
bool GameScreen::StageEndOpen() const {
    for (auto* popup : PopupBase::PopupStack())
        if (dynamic_cast<PopupGameOver*>(popup) || dynamic_cast<BonusPrizeSettings*>(popup)) return true;
    return false;
}

// The order of the tests is their priority. A stage paused in play has checkmenu false and would
// also match "playing", so popups and panels are tested before it.
std::string GameScreen::ScreenState() const {
    auto* manager = Manager::GetInstance();
    if (!IsInitialize() || (manager && manager->FrontLoading() && manager->FrontLoading()->ActiveSelf())) return "loading";
    if (Shown(TutorialUI)) return "tutorial";
    if (PausePopupOpen()) return "paused";
    if (StageEndOpen()) return "gameover";
    if (Shown(GachaUI)) return "gacha";
    if (Shown(InventoryUI)) return "inventory";
    if (Shown(OptionUI)) return "options";
    if (!checkmenu) return "playing";
    return "menu";
}

// --- pooled objects and points ------------------------------------------------------------------------

void GameScreen::AddScoreFromLauncher(BouncyBallSkin Ballskin, LauncherSkin Launcherskin) {
    if (!ScoreObjectPooler) {
        WarnMissing("score pool; launcher points are not counted");
        return;
    }
    // A pooled label is borrowed only to work out the points and goes back at once; the points go
    // straight to the stage rules.
    ScoreDetection* label = ScoreObjectPooler->GetObject();
    int points = label->LauncherScore(Ballskin, Launcherskin);
    ScoreObjectPooler->ReturnObject(label);
    if (StageSettings) StageSettings->AddScore(points);
}

void GameScreen::ReturnObjectTrail(TrailSetting* trail) {
    if (!trail) return;
    if (!TrailBasePooler) {
        WarnMissing("trail pool; trails are not taken back");
        return;
    }
    StartRoutine(ReturnTrailLater(engine::Ref<TrailSetting>(trail)));
}

// Takes the reference by value, so the routine keeps its own copy across the wait.
engine::Routine GameScreen::ReturnTrailLater(engine::Ref<TrailSetting> trail) {
    // The trail stays where it is in the world, under the pool, while its
    // last particles fade.
    if (trail && TrailBasePooler) trail->Owner().SetParent(&TrailBasePooler->Owner(), true);
    co_await engine::WaitSeconds{TRAIL_LINGER_SECONDS};
    // Tested again because the trail or the pool may have been destroyed during the wait, for
    // example when the scene changed.
    if (trail && TrailBasePooler) TrailBasePooler->ReturnObject(trail.Get());
}

void GameScreen::ReturnObjectScore(ScoreDetection* ScoreObject) {
    if (!ScoreObject) return;
    if (ScoreObjectPooler) ScoreObjectPooler->ReturnObject(ScoreObject);
}

void GameScreen::SetHitEfffect() {
    if (HitEffect) HitEffect->AddHitScore();
}

} // namespace tambrell
