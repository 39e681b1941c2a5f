#include "devtools/UnitTests.h"

#include "core/Manager.h"
#include "engine/core/Log.h"
#include "engine/ui/Label.h"
#include "meta/AdsManager.h"
#include "popups/PopupConflict.h"
#include "popups/PopupInfo.h"
#include "popups/PopupManager.h"
#include "popups/PopupNotification.h"
#include "popups/PopupSelection.h"
#include "server/RequestManager.h"
#include "server/WireRecords.h"

namespace tambrell {
namespace {

PopupManager* Popups() {
    auto* manager = Manager::GetInstance();
    return manager ? manager->Popup : nullptr;
}

AdsManager* Ads() {
    auto* manager = Manager::GetInstance();
    return manager ? manager->Ads : nullptr;
}

RequestManager* Requests() {
    auto* manager = Manager::GetInstance();
    return manager ? manager->Request : nullptr;
}

} // namespace

namespace {

/// The ads service, unless there is none or one advertisement is still
/// under way: the key that closes the card would otherwise reach the
/// panel's button in the same frame and show the next one at once.
AdsManager* AdsFree() {
    auto* ads = Ads();
    if (!ads) engine::Log::Warning("[UT_ADS] there is no ads service in this run");
    else if (ads->IsShowing()) engine::Log::Info("[UT_ADS] an advertisement is still showing");
    return ads && !ads->IsShowing() ? ads : nullptr;
}

} // namespace

void UnitTestAds::ShowInterstitialAds() {
    if (auto* ads = AdsFree()) {
        engine::Log::Info("[UT_ADS] Show Interstitial Ads");
        ads->ShowInterstitialAd(nullptr);
    }
}

void UnitTestAds::ShowRewardedAds() {
    if (auto* ads = AdsFree()) {
        engine::Log::Info("[UT_ADS] Show Rewarded Ads");
        ads->ShowRewardedVideoAd(nullptr, nullptr);
    }
}

std::string UnitTestAds::Describe() {
    auto* ads = Ads();
    if (!ads) return "no ads service";
    std::string text = ads->IsEnabled() ? "ads on" : "ads off";
    if (ads->IsShowing()) text += ", one showing";
    for (const auto& [kind, outcomes] : ads->Shown()) {
        text += "; " + kind + ":";
        for (const auto& [outcome, count] : outcomes) text += " " + outcome + " " + std::to_string(count);
    }
    return text;
}

void UnitTestAds::OnUpdate() {
    auto* label = Status.Get();
    if (!label) return;
    auto text = Describe();
    if (label->text != text) label->text = std::move(text);
}

void UnitTestPopup::ShowPopupInfo() {
    engine::Log::Info("[UT_POPUP] Show Popup Info");
    auto* popups = Popups();
    auto* info = popups ? popups->Info() : nullptr;
    if (!info) return;
    info->SetKeyText("NoConnection").SetButtonListener([] { engine::Log::Info("[UT_POPUP] Close Popup Info."); });
    info->Show();
}

void UnitTestPopup::ShowPopupSelection() {
    engine::Log::Info("[UT_POPUP] Show Popup Selection");
    auto* popups = Popups();
    auto* question = popups ? popups->Selection() : nullptr;
    if (!question) return;
    question->SetQuestionText("Popup/ExitGame")
        .SetQuestionFont(Enum::Font::Calibri)
        .SetQuestionSize(40)
        .SetConfirmListener([] { engine::Log::Info("[UT_POPUP] Confirm Popup Selection."); })
        .SetRejectListener([] { engine::Log::Info("[UT_POPUP] Reject Popup Selection."); })
        .SetReverse(true);
    question->Show();
}

void UnitTestPopup::ShowPopupNotification() {
    engine::Log::Info("[UT_POPUP] Show Popup Notification");
    auto* popups = Popups();
    auto* notification = popups ? popups->Notification() : nullptr;
    if (!notification) return;
    notification->SetRewardText("200").SetIcon(Enum::Icon::VeskoCoin);
    notification->Show();
}

void UnitTestPopup::ShowPopupConflict() {
    engine::Log::Info("[UT_POPUP] Show Popup Conflict");
    auto* popups = Popups();
    auto* conflict = popups ? popups->Conflict() : nullptr;
    if (!conflict) return;
    conflict->SetCoinText("200", "300").SetButtonListener(
        [] { engine::Log::Info("[UT_POPUP] Selected Local Data."); },
        [] { engine::Log::Info("[UT_POPUP] Selected Server Data."); });
    conflict->Show();
}

void UnitTestRequest::GameTime() {
    auto* requests = Requests();
    if (!requests) return;
    requests->Post<TimeReturnData>("utility.get_time", std::function<void(TimeReturnData)>{});
    requests->Post<TimeReturnData>("utility.get_time", std::function<void(TimeReturnData)>{});
    requests->Post<TimeReturnData>("utility.get_time", std::function<void(TimeReturnData)>([](TimeReturnData reply) {
        engine::Log::Info("Finish First Get Time. time:{}", reply.timestamp);
    }));
    requests->Post<TimeReturnData>("utility.get_time", std::function<void(TimeReturnData)>([](TimeReturnData reply) {
        engine::Log::Info("Finish Second Get Time. time:{}", reply.timestamp);
    }));
}

void UnitTestRequest::GetUserData() {
    auto* requests = Requests();
    if (!requests) return;
    requests->Post<UserReturnData>("user.get_user_profile", std::function<void(UserReturnData)>([](UserReturnData reply) {
        engine::Log::Info("Get First User Data: {}", reply.Error == 0 ? reply.UserId : std::string());
    }));
    requests->Post<UserReturnData>("user.get_user_profile", std::function<void(UserReturnData)>([](UserReturnData reply) {
        engine::Log::Info("Get Second User Data: {}", reply.Error == 0 ? reply.UserId : std::string());
    }));
}

} // namespace tambrell
