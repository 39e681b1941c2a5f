#include "devtools/DevFlags.h"

#include "core/Const.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/PlayerPrefManager.h"
#include "data/UserData.h"
#include "engine/core/Log.h"
#include "meta/BonusPrizeSettings.h"
#include "meta/PopupGameOver.h"
#include "meta/SimulatedAdPanel.h"
#include "popups/PopupBase.h"
#include "popups/PopupConflict.h"
#include "popups/PopupConsent.h"
#include "popups/PopupInfo.h"
#include "popups/PopupManager.h"
#include "popups/PopupNotification.h"
#include "popups/PopupPauseGame.h"
#include "popups/PopupRate.h"
#include "popups/PopupSelection.h"

#include <algorithm>
#include <cctype>

namespace tambrell {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

int g_startStage = 0;
bool g_devPanels = false;

constexpr const char* KEYS[] = {"PopupInfo",         "PopupPauseGame", "PopupSelection", "PopupNotification",
                                "PopupConflict",     "BonusPrizeSettings", "PopupRate",  "PopupConsent",
                                "PopupGameOver",     "SimulatedAdvertisement"};

} // namespace

std::string DevFlags::PopupKey(std::string_view kind) {
    std::string k = Lower(kind);
    for (const char* key : KEYS) {
        std::string full = Lower(key);
        std::string shortName = full.rfind("popup", 0) == 0 ? full.substr(5) : full;
        if (k == full || k == shortName) return key;
    }
    if (k == "pause") return "PopupPauseGame";
    if (k == "bonus") return "BonusPrizeSettings";
    if (k == "ad") return "SimulatedAdvertisement";
    return {};
}

PopupBase* DevFlags::ShowPopup(const std::string& key) {
    auto* manager = Manager::GetInstance();
    auto* popups = manager ? manager->Popup : nullptr;
    if (!popups || !popups->Canvas()) return nullptr;
    auto raise = [](PopupBase* p) -> PopupBase* {
        if (p) p->ActivatePopup();
        return p;
    };
    // Popups whose defaults are empty get the texts of a real use (the
    // longest ones the game shows), so a screenshot shows a finished popup.
    if (key == "PopupInfo") {
        auto* p = popups->Info();
        if (p) p->SetKeyText("NoPlayServices");
        return raise(p);
    }
    if (key == "PopupPauseGame") return raise(popups->Pause());
    if (key == "PopupSelection") {
        auto* p = popups->Selection();
        if (p) p->SetQuestionText("Popup/ExitGame").SetQuestionSize(45).SetReverse(true);
        return raise(p);
    }
    if (key == "PopupNotification") {
        auto* p = popups->Notification();
        if (p) p->SetRewardText("1000").SetIcon(Enum::Icon::VeskoCoin);
        return raise(p);
    }
    if (key == "PopupConflict") {
        auto* p = popups->Conflict();
        if (p) p->SetCoinText("1250", "980");
        return raise(p);
    }
    if (key == "BonusPrizeSettings") {
        // A bonus game as stage 10 deals it (nothing is paid until a box is opened).
        if (auto* p = popups->Bonus()) {
            p->SetBonusPrize(10);
            return p;
        }
        return nullptr;
    }
    if (key == "PopupGameOver") {
        // A lost attempt: nothing is credited; the offer counts down where
        // the device has game services.
        if (auto* p = popups->GameOver()) {
            p->Show(false, 12840, 96);
            return p;
        }
        return nullptr;
    }
    if (key == "SimulatedAdvertisement") {
        // The card as a rewarded video shows it, over a lost attempt's popup
        // (the card itself is not a popup); nothing waits for its answer.
        auto* over = popups->GameOver();
        auto* card = popups->AdPanel();
        if (!over || !card) return nullptr;
        over->Show(false, 12840, 96);
        card->Open(std::string(Const::ADS_REWARDED_VIDEO), false, [](engine::AdResult) {});
        return over;
    }
    if (key == "PopupRate") return raise(popups->Rate());
    if (key == "PopupConsent") return raise(popups->Consent());
    return nullptr;
}

void DevFlags::KeepOnTop(PopupBase* popup) {
    if (!popup) return;
    auto stack = PopupBase::PopupStack();
    if (stack.empty() || stack.back() != popup) popup->ActivatePopup();
}

std::string DevFlags::LanguageName(std::string_view code) {
    std::string c = Lower(code);
    if (c == "en" || c == "english") return "English";
    if (c == "id" || c == "indonesian") return "Indonesian";
    return {};
}

bool DevFlags::ApplyLanguage(const std::string& name) {
    auto* data = DataSelf::GetInstance();
    auto* loc = data ? data->Localization() : nullptr;
    if (!loc) return false;
    if (loc->Table.CurrentLanguage() == name) return true;
    return loc->Table.SetLanguage(name);
}

void DevFlags::SetDevPanels(bool on) { g_devPanels = on; }

bool DevFlags::DevPanels() { return g_devPanels; }

void DevFlags::SetStartStage(int stage) { g_startStage = stage; }

int DevFlags::StartStage() { return g_startStage; }

void DevFlags::ApplyStartStage() {
    if (g_startStage < 1) return;
    auto* data = DataSelf::GetInstance();
    auto* user = data ? data->User() : nullptr;
    if (!user) return;
    user->CurrentStage = g_startStage;
    Manager::GetInstance()->PlayerPref->SaveTable<UserData>(true);
    engine::Log::Info("development aid: playing from stage {}", g_startStage);
}

} // namespace tambrell
