#pragma once
// The game scene's controller: it starts the game after the boot scene
// (sign-in, the first stage behind the menu, the music), switches between the
// main menu, the table in play, the pause menu and the menu's panels, and is
// the table's host (pooled objects, launcher points, the hit flash, the end
// of a stage).

#include "core/Enum.h"
#include "core/ScreenBase.h"
#include "engine/routine/Routine.h"
#include "gameplay/TableHost.h"
#include "meta/IStageFlow.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace engine {
class Animator;
class Label;
} // namespace engine

namespace tambrell {

class BallPower;
class CameraPosition;
class DefaultSelector;
class HitEffect;
class InventoryUI;
class SlotMachineManager;
class MenuSelector;
class ScoreDetection;
class ScoreList;
class ScoreObjectPooler;
class SlidingNumber;
class StageSettings;
class TrailBasePooler;
class TrailSetting;

class GameScreen : public ScreenBase, public TableHost, public IStageFlow {
public:
    static constexpr int EXIT_QUESTION_SIZE = 45;

    // Set in the scene.
    /// Every counter that shows the player's dollars.
    std::vector<engine::Ref<SlidingNumber>> DollarNumber;
    engine::Ref<tambrell::CameraPosition> CameraPosition;
    /// The camera rig's transitions ("play", "back").
    engine::Ref<engine::Animator> CameraAnimator;
    engine::Ref<tambrell::TrailBasePooler> TrailBasePooler;
    engine::Ref<tambrell::StageSettings> StageSettings;
    engine::Ref<tambrell::ScoreObjectPooler> ScoreObjectPooler;
    engine::Ref<engine::SceneObject> MenuUI;
    engine::Ref<engine::SceneObject> GameWorld;
    engine::Ref<engine::SceneObject> GachaUI;
    engine::Ref<engine::SceneObject> InventoryUI;
    /// The gacha's and the inventory's controllers.
    engine::Ref<tambrell::SlotMachineManager> SlotMachineManager;
    engine::Ref<tambrell::InventoryUI> Inventory;
    engine::Ref<engine::SceneObject> ShopWorld;
    engine::Ref<engine::SceneObject> TutorialUI;
    engine::Ref<engine::SceneObject> OptionUI;
    engine::Ref<engine::SceneObject> MainGameUI;
    engine::Ref<tambrell::BallPower> BallPower;
    /// Root of the main menu's selectors; its default selector brings the
    /// menu's first focus.
    engine::Ref<engine::SceneObject> MainMenuSelector;
    engine::Ref<tambrell::HitEffect> HitEffect;
    engine::Ref<tambrell::ScoreList> ScoreList;
    /// The menu's "STAGE n" line.
    engine::Ref<engine::Label> MenuStageText;

    /// The table stands in menu mode (shots ignored).
    bool checkmenu = false;

    /// Set once at start.
    bool IsAndroidTv() const { return _isAndroidTv; }

    /// The current screen as a game screen, or null (another scene, or none).
    static GameScreen* Current();

    void Play();
    void BackMainMenu();
    void PauseGame();
    /// Resume from the pause menu.
    void SetPauseFalse();
    void PauseToMenu();
    void SetActiveOption(bool check);
    void SetActiveGacha(bool check);
    void SetActiveInventory(bool check);
    void SetUpGame(bool menu);
    void ReviveStage();
    void RefreshNumber() override;
    /// The player record was reset in place: the table, its dress, the
    /// counters and the menu's stage show the new player.
    void ProgressReset();

    // What the end of a stage asks of the screen.
    void NextStage() override;
    void Retry() override;
    void BackToMenu() override { BackMainMenu(); }
    void Revive() override { ReviveStage(); }

    // The table's host.
    bool InMenu() const override { return checkmenu; }
    void GameOver(bool IsWin, int score, int dollar) override;
    void AddScoreFromLauncher(BouncyBallSkin Ballskin, LauncherSkin Launcherskin) override;
    /// The trail lingers 1 s of game time under the pool, then goes back.
    void ReturnObjectTrail(TrailSetting* trail) override;
    void ReturnObjectScore(ScoreDetection* ScoreObject) override;
    void SetHitEfffect() override;

    /// Where the game stands: "loading", "tutorial", "menu", "playing",
    /// "paused", "gameover", "gacha", "inventory" or "options".
    std::string ScreenState() const;
    int StagesWon() const { return _stagesWon; }
    int StagesLost() const { return _stagesLost; }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    engine::Routine ReturnTrailLater(engine::Ref<TrailSetting> trail);
    bool StageEndOpen() const;
    /// After sign-in: score table, the stage in menu mode, counters, the
    /// menu, the music; then the base start step.
    void OnLoginFinished();
    void HandleEscape();
    /// The question before leaving: `onConfirm` runs on yes.
    void AskExit(std::function<void()> onConfirm);
    void ExitPrompt();
    void QuitGame();
    /// Shows or hides the menu and the table behind it; a shown menu brings
    /// back the focus it had when it was left.
    void SetMenuShown(bool shown);
    void RefreshMenuStage();
    bool PausePopupOpen() const;
    /// Logs a missing scene piece once per piece.
    void WarnMissing(const std::string& what);

    std::set<std::string> _warned;
    engine::Ref<MenuSelector> _menuFocus;
    bool _isAndroidTv = false;
    int _stagesWon = 0;
    int _stagesLost = 0;
};

} // namespace tambrell
