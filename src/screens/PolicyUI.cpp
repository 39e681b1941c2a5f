/*
 * Fetches the privacy policy, recolours it and puts it into a scroll view. Show posts the request;
 * a reply without error goes straight to ShowText, while an error or an unset content address
 * leads through StartOffline to a routine that loads a shipped copy. Both ways meet in ShowText,
 * which has OptionUI open the page before the text is set. If no copy loads either, OptionUI is
 * told through FailedPolicy, so that its loading state ends.
 */
#include "screens/PolicyUI.h"

#include "core/AddressableManager.h"
#include "core/Const.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "engine/assets/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/ScrollView.h"
#include "gameplay/InterfaceMotion.h"
#include "screens/OptionUI.h"
#include "server/RequestManager.h"
#include "ui/ScrollPosition.h"

#include <algorithm>

namespace tambrell {

std::string PolicyUI::Recolour(std::string text) {
    const std::string from = DOCUMENT_BLUE;
    const std::string to = GAME_GREEN;
    // The search goes on behind the inserted text, so a replacement is not scanned again and the
    // loop ends whatever the two colours are.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

void PolicyUI::Show(std::function<void()> onFailed) {
    engine::Ref<PolicyUI> self(this);
    if (Const::URL_GET_CONTENT.empty()) {
        // Nothing to ask: the shipped copy is the policy.
        StartOffline();
        return;
    }
    Manager::GetInstance()->Request->Post<PolicyReturnData>(
        std::string(Const::VESKO_POLICY), [self, onFailed = std::move(onFailed)](PolicyReturnData reply) {
            // The reply may come after this page has been destroyed; it is then dropped.
            auto* policy = self.Get();
            if (!policy) return;
            if (reply.Error != 0) {
                if (onFailed) onFailed();
                policy->StartOffline();
                return;
            }
            policy->ShowText(Recolour(reply.content), false);
        });
}

void PolicyUI::StartOffline() {
    // This page stays hidden until the text is there, and a hidden object
    // runs no routine: the panel, which shows, runs the load.
    engine::Component& runner = OptionUI ? static_cast<engine::Component&>(*OptionUI) : *this;
    runner.StartRoutine(ShowOffline());
}

// Tries the current language's copy, then the English one. A key the assets do not have is passed
// over, and so is a copy that fails to load. With no language set, the first key is already
// "Policy_English".
engine::Routine PolicyUI::ShowOffline() {
    auto* addressable = Manager::GetInstance()->Addressable;
    std::string language = "English";
    if (auto* data = DataSelf::GetInstance(); data && data->Localization())
        if (!data->Localization()->Table.CurrentLanguage().empty())
            language = data->Localization()->Table.CurrentLanguage();
    std::shared_ptr<engine::TextAsset> copy;
    for (const std::string& name : {language, std::string("English")}) {
        auto key = OFFLINE_KEY_PREFIX + name;
        if (!GetEngine().Assets().Has(key)) continue;
        copy = co_await addressable->LoadAssetAsync<engine::TextAsset>(key);
        if (copy) break;
    }
    if (!copy) {
        engine::Log::Error("PolicyUI: no privacy policy to show: the server's could not be fetched and no copy ships");
        if (OptionUI) OptionUI->FailedPolicy();
        co_return;
    }
    ShowText(Recolour(copy->Text), true);
}

void PolicyUI::ShowText(std::string text, bool offline) {
    _text = std::move(text);
    // Set on each call, so a fetched text shown after an offline one also takes the offline mark
    // away.
    _offline = offline;
    if (OfflineMark) OfflineMark->SetActive(offline);
    // The page shows first: the text is measured, and the view scrolled to
    // its top, on a laid-out page.
    if (OptionUI) OptionUI->SuccessPolicy();
    if (Text) {
        Text->SetText(_text);
        Text->SyncSize();
    }
    if (ScrollView) {
        // Ends any movement left from earlier scrolling, which could carry the view off the top
        // again.
        ScrollView->StopMovement();
        ScrollPosition::SetVertical(*ScrollView, 1);
    }
}

void PolicyUI::Close() { Owner().SetActive(false); }

void PolicyUI::OnUpdate() {
    if (!ScrollView) return;
    float axis = GetEngine().GetInput().GetAxis("Vertical");
    if (axis == 0) return;
    float current = ScrollPosition::Vertical(*ScrollView);
    auto frame = static_cast<float>(GetEngine().GetTime().UnscaledDeltaTime());
    // A fully held axis covers the whole text in about a second: a 1/60 s frame moves 0.017. After
    // a long frame of 0.2 s the wish is 0.2, but the step is cut to 0.05, so the text does not
    // jump.
    float target = std::clamp(current + axis * frame, 0.0f, 1.0f);
    float step = std::clamp(target - current, -MAX_SCROLL_STEP, MAX_SCROLL_STEP);
    ScrollPosition::SetVertical(*ScrollView, current + step);
}

} // namespace tambrell
