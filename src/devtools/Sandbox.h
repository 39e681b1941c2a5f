#pragma once
// The developer sandbox (shown only with `--dev`): rewrites the current
// stage's rules, the launchers' throws, the score table, or the player's
// stage, from the panel's text fields.
//
// Every field is read whole as a decimal number and checked against what the
// game can hold (a stage, turns and a target score of at least 1; ball and
// launcher counts within what stands on the table) before anything changes:
// a refused value leaves the rules, the record and the table as they were
// and says which field was wrong on the panel's message line. (Read as
// written, the fields would go in unchecked: stage 0 stores a record the
// next start refuses, 0 turns makes a stage that cannot be lost and "12abc"
// reads as 12.)
//
// It also gives a chosen prize through the gacha's prize popup (SetGacha):
// the item is owned, or its compensation paid, and the record saved, exactly
// as for a prize won on the reel.

#include "core/Enum.h"
#include "engine/core/Object.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Label;
}

namespace tambrell {

class DevTextInput;
class PopupGacha;
class ScoreList;
class StageSettings;

class SANDBOX : public engine::Component {
public:
    // Set in the scene.
    engine::Ref<tambrell::StageSettings> StageSettings;
    engine::Ref<tambrell::ScoreList> ScoreList;
    engine::Ref<engine::SceneObject> Sandbox;
    engine::Ref<DevTextInput> maxturn, maxscore, metalball, bronzeball, silverball, goldenball, diamondball, spinner,
        fire, ice;
    /// One per entry of the score table, made empty.
    std::vector<engine::Ref<DevTextInput>> DataScore;
    engine::Ref<DevTextInput> SetStageInput;
    engine::Ref<DevTextInput> SetMaxLaunchInput;
    /// The gacha's prize popup, which lives on the gacha panel (GachaUI).
    engine::Ref<tambrell::PopupGacha> PopupGacha;
    engine::Ref<engine::SceneObject> GachaUI;
    /// Where a refusal (or what was done) is said.
    engine::Ref<engine::Label> Message;

    void SetActiveSandbox(bool check);
    /// All eleven rules at once (the last from the max-launch field).
    bool SetSandbox();
    bool SetMaxLaunch();
    bool SetScore();
    /// The player's stage: stored (flushed), then set up on the table and played.
    bool SetStage();
    /// Gives `id` with the tier of its first row in the gacha table through
    /// the prize popup, opening the gacha panel under it first. Refused
    /// (nothing changed) for an item in no row, during a spin, or while the
    /// popup is open.
    bool SetGacha(ItemId id);
    /// Shows or hides the gacha panel (through the game screen, which puts
    /// the menu and the table away meanwhile).
    void SetActiveGacha(bool check);
    /// The tier of the first gacha table row of `id`; empty when none has it
    /// or the tables are not loaded.
    static std::optional<ItemTier> GachaTier(ItemId id);

    /// The whole text as a decimal int in [min, max]; empty otherwise, with
    /// the reason in `why`.
    static std::optional<int> ReadInt(std::string_view text, int min, int max, std::string* why = nullptr);
    const std::string& LastMessage() const { return _message; }

private:
    std::optional<int> Read(const engine::Ref<DevTextInput>& input, const char* name, int min, int max);
    void Say(std::string message, bool refused);
    int BallsOnTable() const;
    int LaunchersOnTable() const;

    std::string _message;
};

} // namespace tambrell
