#include "screens/ConsentSetting.h"

#include "core/LinkOpener.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/PlayerPrefManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "popups/PopupInfo.h"
#include "popups/PopupManager.h"
#include "popups/PopupSelection.h"
#include "server/LoginManager.h"
#include "server/RequestManager.h"

namespace tambrell {
namespace {

DeviceData* Device() { return DataSelf::GetInstance() ? DataSelf::GetInstance()->Device() : nullptr; }

PopupSelection* Question() {
    auto* manager = Manager::GetInstance();
    return manager && manager->Popup ? manager->Popup->Selection() : nullptr;
}

} // namespace

void ConsentSetting::Show() {
    auto* device = Device();
    ShowConsentState(device && device->IsConsentData.value_or(false));
    Owner().SetActive(true);
}

void ConsentSetting::Close() { Owner().SetActive(false); }

void ConsentSetting::ShowConsentState(bool isConsent) {
    if (OnButton) OnButton->SetActive(isConsent);
    if (OffButton) OffButton->SetActive(!isConsent);
}

void ConsentSetting::ChangeConsent(bool isOn) {
    if (isOn) {
        SetConsent(true);
        return;
    }
    auto* question = Question();
    if (!question) {
        engine::Log::Warning("ConsentSetting: no question popup; consent stays on");
        return;
    }
    engine::Ref<ConsentSetting> self(this);
    question->SetQuestionText("Consent/OptOutQuestion")
        .SetConfirmListener([self] {
            if (self) self->SetConsent(false);
        })
        .SetReverse(true);
    question->Show();
}

void ConsentSetting::SetConsent(bool isConsent) {
    auto* device = Device();
    if (!device) return;
    device->IsConsentData = isConsent;
    ShowConsentState(isConsent);
    auto* manager = Manager::GetInstance();
    manager->PlayerPref->SaveTable<DeviceData>(true);
    manager->Login->SetConsent(isConsent);
}

void ConsentSetting::Notify(const std::string& key, const std::string& error) {
    auto* manager = Manager::GetInstance();
    auto* info = manager && manager->Popup ? manager->Popup->Info() : nullptr;
    if (!info) {
        engine::Log::Warning("ConsentSetting: no popup for \"{}\"", key);
        return;
    }
    info->SetKeyText(key);
    if (!error.empty() && info->InfoText) info->InfoText->SetValue("{err}", error);
    info->Show();
}

void ConsentSetting::DeleteData() {
    auto analytics = GetEngine().GetPlatform().Analytics;
    if (!analytics) {
        Notify("NoConnection");
        return;
    }
    if (analytics->KeepsEventsLocally()) {
        auto* question = Question();
        if (!question) {
            engine::Log::Warning("ConsentSetting: no question popup; nothing is deleted");
            return;
        }
        engine::Ref<ConsentSetting> self(this);
        // Reversed, as the opt-out question: the focus starts on "no".
        question->SetQuestionText("Consent/DeleteQuestion")
            .SetConfirmListener([self] {
                if (self) self->DeleteLocalData();
            })
            .SetReverse(true);
        question->Show();
        return;
    }
    engine::Ref<ConsentSetting> self(this);
    analytics->RequestDataPage(
        [](const std::string& url) { LinkOpener::Open(url); },
        [self](const std::string& reason) {
            engine::Log::Warning("ConsentSetting: no personal-data page: {}", reason);
            if (self) self->Notify("NoConnection");
        });
}

void ConsentSetting::DeleteLocalData() {
    auto analytics = GetEngine().GetPlatform().Analytics;
    std::string reason;
    if (!analytics || !analytics->DeleteLocalEvents(reason)) {
        engine::Log::Error("ConsentSetting: the usage data on this computer could not be deleted: {}", reason);
        Notify("DeleteFailed");
        return;
    }
    engine::Log::Info("ConsentSetting: the usage data kept on this computer was deleted");
    auto* device = Device();
    auto* manager = Manager::GetInstance();
    // Only a player the game server knows (a token from a sign-in) has a
    // profile there.
    if (!device || device->ServerToken.empty() || !manager->Login->IsPlatformLogin()) {
        Notify("DataDeletedLocal");
        return;
    }
    engine::Ref<ConsentSetting> self(this);
    manager->Request->Post<ReturnData>(DELETE_PROFILE, std::nullopt, [self](ReturnData reply) {
        if (!self) return;
        if (reply.Error == 0) {
            engine::Log::Info("ConsentSetting: the player's profile on the game server was deleted");
            self->Notify("DataDeleted");
            return;
        }
        engine::Log::Warning("ConsentSetting: the game server did not delete the profile (error {})", reply.Error);
        self->Notify("DataDeletedServerKept", std::to_string(reply.Error));
    });
}

} // namespace tambrell
