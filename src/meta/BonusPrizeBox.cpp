/*
 * Opens a prize box once, credits its dollars to the player and records the win. SetDollar fixes
 * the amount before OpenBox pays it, and ResetUnlock makes the box pressable again for another
 * round.
 */
#include "meta/BonusPrizeBox.h"

#include "core/Const.h"
#include "data/UserData.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "meta/BonusPrizeSettings.h"
#include "meta/IStageFlow.h"
#include "meta/Wallet.h"

namespace tambrell {

void BonusPrizeBox::OpenBox() {
    // Tested before the count, so a second press neither pays nor uses up
    // one of the player's boxes.
    if (_isUnlock) return;
    if (!BonusPrizeSettings || !BonusPrizeSettings->CheckCount()) return;
    // Set only after CheckCount agrees, so a refused box stays closed and can be pressed later.
    _isUnlock = true;
    if (Button) Button->SetInteractable(false);
    if (Anim) Anim->SetTrigger("show");
    auto* user = Wallet::Player();
    if (!user) {
        engine::Log::Warning("[BONUS] no player record; the box of {} dollars is not paid", totaldollar);
        return;
    }
    user->UserTotalBonusPrize += 1;
    long long paid = Wallet::Credit(*user, totaldollar);
    // Adds what Credit returned, not totaldollar.
    BonusPrizeSettings->AddPaid(paid);
    // With 179 boxes before this one the total becomes 180 and the achievement is reported; later
    // boxes report it again.
    if (user->UserTotalBonusPrize >= BOUNTY_HUNTER_BOXES) Wallet::ReportAchievement(Const::ACHIEVEMENT_BOUNTY_HUNTER);
    Wallet::Save();
    if (auto* flow = IStageFlow::Current()) flow->RefreshNumber();
}

void BonusPrizeBox::SetDollar(int number) {
    totaldollar = number;
    if (DollarText) DollarText->text = std::to_string(number);
}

void BonusPrizeBox::SetMoveBox() {
    if (Anim) Anim->SetTrigger("rotate");
}

void BonusPrizeBox::ResetUnlock() {
    _isUnlock = false;
    if (Button) Button->SetInteractable(true);
    if (Anim && Anim->HasState("Closed")) Anim->Play("Closed");
}

} // namespace tambrell
