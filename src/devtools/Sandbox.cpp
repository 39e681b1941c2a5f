/*
 * Reads the sandbox panel's fields and applies them to the running game: stage rules, launch
 * limit, score table, current stage and gacha prizes. Each setter checks that its target exists,
 * reads its fields through Read, and changes something only when all of them are valid. Read wraps
 * ReadInt, the parser shared with the gacha tester, and adds the field's name to a refusal.
 * Results go through Say, whose stored message the gacha tester passes on after SetGacha.
 */
#include "devtools/Sandbox.h"

#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/DataStatic.h"
#include "data/PlayerPrefManager.h"
#include "data/UserData.h"
#include "devtools/DevTextInput.h"
#include "engine/core/Log.h"
#include "engine/ui/Label.h"
#include "gameplay/Scoring.h"
#include "gameplay/StageSettings.h"
#include "meta/GachaPrize.h"
#include "meta/PopupGacha.h"
#include "meta/SlotMachine.h"
#include "meta/SlotMachineManager.h"
#include "screens/GameScreen.h"

#include <charconv>
#include <fmt/format.h>
#include <limits>

namespace tambrell {
namespace {

// Upper bound for fields that have only a lower limit of their own, such as turns and target
// score.
constexpr int INT_MAX_ = std::numeric_limits<int>::max();

} // namespace

// The whole text must be one decimal number: "12a" stops early and is refused, as are a leading
// space or plus sign, which from_chars does not accept. The value is parsed as long long, so
// 5000000000 reaches the range check intact instead of being cut down to an int. A caller that
// needs no reason may leave `why` null, as GachaTester::Step does.
std::optional<int> SANDBOX::ReadInt(std::string_view text, int min, int max, std::string* why) {
    auto fail = [&](std::string reason) -> std::optional<int> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    if (text.empty()) return fail("is empty");
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) return fail(fmt::format("\"{}\" is too large", text));
    if (error != std::errc() || end != text.data() + text.size())
        return fail(fmt::format("\"{}\" is not a whole number", text));
    if (value < min || value > max) {
        if (max == INT_MAX_) return fail(fmt::format("{} is below {}", value, min));
        return fail(fmt::format("{} is outside {}..{}", value, min, max));
    }
    return static_cast<int>(value);
}

// Reports a refusal itself, so callers need only return. A 0 in the turns field gives "Turns 0 is
// below 1; nothing changed".
std::optional<int> SANDBOX::Read(const engine::Ref<DevTextInput>& input, const char* name, int min, int max) {
    if (!input) {
        Say(fmt::format("{}: no such field on the panel", name), true);
        return std::nullopt;
    }
    std::string why;
    auto value = ReadInt(input->Text(), min, max, &why);
    if (!value) Say(fmt::format("{} {}; nothing changed", name, why), true);
    return value;
}

void SANDBOX::Say(std::string message, bool refused) {
    _message = std::move(message);
    if (refused) engine::Log::Warning("sandbox: {}", _message);
    else engine::Log::Info("sandbox: {}", _message);
    if (auto* label = Message.Get()) label->text = _message;
}

int SANDBOX::BallsOnTable() const {
    // The size becomes an int before the subtraction; with an empty list that gives -1, raised to
    // 0, where an unsigned size would wrap round.
    if (!StageSettings) return 0;
    // Entry 0 is the main ball.
    return std::max(0, static_cast<int>(StageSettings->BallBodies.size()) - 1);
}

int SANDBOX::LaunchersOnTable() const { return StageSettings ? static_cast<int>(StageSettings->LauncherObject.size()) : 0; }

void SANDBOX::SetActiveSandbox(bool check) {
    if (Sandbox) Sandbox->SetActive(check);
}

bool SANDBOX::SetSandbox() {
    if (!StageSettings) {
        Say("there are no stage rules in the scene", true);
        return false;
    }
    // The table's own counts are the limits, both for each single field and for the sums below.
    const int balls = BallsOnTable(), launchers = LaunchersOnTable();
    auto turns = Read(maxturn, "Turns", 1, INT_MAX_);
    if (!turns) return false;
    auto score = Read(maxscore, "Target score", 1, INT_MAX_);
    if (!score) return false;
    int counts[5] = {};
    const std::pair<const engine::Ref<DevTextInput>*, const char*> ballFields[] = {
        {&metalball, "Metal balls"}, {&bronzeball, "Bronze balls"}, {&silverball, "Silver balls"},
        {&goldenball, "Gold balls"}, {&diamondball, "Diamond balls"}};
    int ballSum = 0;
    for (int i = 0; i < 5; ++i) {
        auto v = Read(*ballFields[i].first, ballFields[i].second, 0, balls);
        if (!v) return false;
        counts[i] = *v;
        ballSum += *v;
    }
    // Each field may pass alone while the sum does not: on a table of 6 balls, 4 metal and 3
    // silver make 7 and are refused. A smaller sum is accepted.
    if (ballSum > balls) {
        Say(fmt::format("{} balls in all, but the table has {}; nothing changed", ballSum, balls), true);
        return false;
    }
    int kinds[3] = {};
    const std::pair<const engine::Ref<DevTextInput>*, const char*> launcherFields[] = {
        {&spinner, "Spinners"}, {&fire, "Fire launchers"}, {&ice, "Ice launchers"}};
    int launcherSum = 0;
    for (int i = 0; i < 3; ++i) {
        auto v = Read(*launcherFields[i].first, launcherFields[i].second, 0, launchers);
        if (!v) return false;
        kinds[i] = *v;
        launcherSum += *v;
    }
    if (launcherSum > launchers) {
        Say(fmt::format("{} launchers in all, but the table has {}; nothing changed", launcherSum, launchers), true);
        return false;
    }
    auto maxLaunch = Read(SetMaxLaunchInput, "Max launch", 1, INT_MAX_);
    if (!maxLaunch) return false;
    // The only change in this method, made after the last field is read, so no refusal leaves the
    // rules half set. The arguments are all ints, so the compiler would not notice a swap: their
    // order follows ballFields and launcherFields.
    StageSettings->SetStageSettings(*turns, *score, counts[0], counts[1], counts[2], counts[3], counts[4], kinds[0],
                                    kinds[1], kinds[2], *maxLaunch);
    Say("the stage's rules are set", false);
    return true;
}

bool SANDBOX::SetMaxLaunch() {
    if (!StageSettings) {
        Say("there are no stage rules in the scene", true);
        return false;
    }
    // The same field that SetSandbox reads last; here it is applied without touching the other
    // rules.
    auto maxLaunch = Read(SetMaxLaunchInput, "Max launch", 1, INT_MAX_);
    if (!maxLaunch) return false;
    StageSettings->SetLauncherMaxLaunch(*maxLaunch);
    Say(fmt::format("launchers throw {} times", *maxLaunch), false);
    return true;
}

bool SANDBOX::SetScore() {
    if (!ScoreList) {
        Say("there is no score table in the scene", true);
        return false;
    }
    std::vector<int> scores;
    // Gathers the whole list first, so one bad field leaves the table as it was. Messages count
    // from 1: DataScore[0] is "Score 1".
    for (std::size_t i = 0; i < DataScore.size(); ++i) {
        std::string name = fmt::format("Score {}", i + 1);
        auto v = Read(DataScore[i], name.c_str(), 0, INT_MAX_);
        if (!v) return false;
        scores.push_back(*v);
    }
    ScoreList->ChangeScore(scores);
    Say("the score table is set", false);
    return true;
}

bool SANDBOX::SetStage() {
    auto stage = Read(SetStageInput, "Stage", 1, INT_MAX_);
    if (!stage) return false;
    auto* data = DataSelf::GetInstance();
    auto* user = data ? data->User() : nullptr;
    auto* manager = Manager::GetInstance();
    // PlayerPref is checked before the record is touched, or the stage could change in memory with
    // nothing to save it.
    if (!user || !manager || !manager->PlayerPref) {
        Say("there is no player record yet; nothing changed", true);
        return false;
    }
    // Changed and saved before the screen sets up the game, so the record already holds the new
    // stage by then.
    user->CurrentStage = *stage;
    manager->PlayerPref->SaveTable<UserData>(true);
    if (auto* screen = GameScreen::Current()) {
        screen->SetUpGame(false);
        // Set up for play, the stage is played at once: left behind the
        // menu it would take the menu's keys.
        screen->Play();
    }
    Say(fmt::format("stage {} is stored and set up", *stage), false);
    return true;
}

// Gives the tier of the first row with this item. The result is empty both when there is no gacha
// table and when no row has the item.
std::optional<ItemTier> SANDBOX::GachaTier(ItemId id) {
    auto* tables = DataStatic::Existing();
    auto* gacha = tables ? tables->StaticGachaTable() : nullptr;
    if (!gacha) return std::nullopt;
    for (const auto& row : gacha->dataArray)
        if (row.ITEMID == id) return row.ITEMTIER;
    return std::nullopt;
}

void SANDBOX::SetActiveGacha(bool check) {
    // When the screen's gacha panel is this very one, the switch goes through the screen, so that
    // its own handling runs; otherwise the panel is switched directly.
    if (auto* screen = GameScreen::Current(); screen && screen->GachaUI && screen->GachaUI.Get() == GachaUI.Get())
        screen->SetActiveGacha(check);
    else if (GachaUI)
        GachaUI->SetActive(check);
}

bool SANDBOX::SetGacha(ItemId id) {
    auto tier = GachaTier(id);
    if (!tier) {
        Say(fmt::format("item {} is in no row of the gacha table; nothing changed", static_cast<int>(id)), true);
        return false;
    }
    auto* popup = PopupGacha.Get();
    auto* user = DataSelf::GetInstance() ? DataSelf::GetInstance()->User() : nullptr;
    if (!popup || !user) {
        Say(popup ? "there is no player record yet; nothing changed" : "there is no prize popup in the scene; nothing changed",
            true);
        return false;
    }
    auto* machine = popup->SlotMachine.Get();
    auto* manager = machine ? machine->SlotMachineManager.Get() : nullptr;
    // Without a machine or manager only the popup's own state is checked. This comes before the
    // panel is opened, so a refusal leaves the view as it was.
    if ((manager && manager->IsPlaying()) || popup->IsPopupActive()) {
        Say("a spin or a prize is under way; nothing changed", true);
        return false;
    }
    // The popup shows only over its panel.
    if (GachaUI && !GachaUI->ActiveInHierarchy()) SetActiveGacha(true);
    // Everything that can refuse lies above this line. The message is built after Show because it
    // asks the popup whether the item was owned already.
    popup->Show(id, *tier);
    Say(fmt::format("{} ({}) given: {}", Enum::Name(id), Enum::Name(*tier),
                    popup->IsPurchased()
                        ? fmt::format("owned already, {} dollars paid", GachaPrize::Compensation(*tier))
                        : std::string("a new item")),
        false);
    return true;
}

} // namespace tambrell
