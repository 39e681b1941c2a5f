// The shared popups are made here, at the composition root, because they
// come from every room above the popup layer (the game over, the bonus prize
// and the stand-in advertisement are the meta-game's), and because making
// them also wires them to the request channel, the sign-in, the navigation
// and the link opener.
#include "popups/PopupManager.h"

#include "core/AddressableManager.h"
#include "core/LinkOpener.h"
#include "core/Manager.h"
#include "engine/core/Log.h"
#include "meta/BonusPrizeSettings.h"
#include "meta/PopupGameOver.h"
#include "meta/SimulatedAdPanel.h"
#include "popups/PopupBase.h"
#include "popups/PopupConflict.h"
#include "popups/PopupConsent.h"
#include "popups/PopupInfo.h"
#include "popups/PopupNotification.h"
#include "popups/PopupPauseGame.h"
#include "popups/PopupRate.h"
#include "popups/PopupRequestNotifier.h"
#include "popups/PopupSelection.h"
#include "popups/PopupSignInPrompts.h"
#include "server/LoginManager.h"
#include "server/RequestManager.h"
#include "ui/PopupGate.h"

#include <stdexcept>

namespace tambrell {

namespace {

// One shared popup: made under the canvas unless made by an earlier run of
// the load; a copy without the expected component fails the load.
template <class T>
engine::Task<bool> Make(AddressableManager& addressable, engine::Ref<engine::SceneObject> canvas, std::string key,
                        engine::Ref<T>& slot) {
    if (slot) co_return true;
    auto* popup = co_await addressable.InstantiateAsync<T>(key, canvas.Get());
    if (!popup) throw std::runtime_error("asset '" + key + "' has no component of its popup kind");
    slot = engine::Ref<T>(popup);
    co_return true;
}

} // namespace

engine::Task<bool> PopupManager::LoadAssetAsync(AddressableManager& addressable) {
    engine::Ref<PopupManager> self(this);
    if (!_canvas) _canvas = engine::Ref<engine::SceneObject>(co_await addressable.InstantiateAsync(CANVAS_KEY, &Owner()));
    co_await Make(addressable, _canvas, "PopupInfo", self->_info);
    co_await Make(addressable, _canvas, "PopupPauseGame", self->_pause);
    co_await Make(addressable, _canvas, "PopupSelection", self->_selection);
    co_await Make(addressable, _canvas, "PopupNotification", self->_notification);
    co_await Make(addressable, _canvas, "PopupConflict", self->_conflict);
    co_await Make(addressable, _canvas, "BonusPrizeSettings", self->_bonus);
    co_await Make(addressable, _canvas, "PopupRate", self->_rate);
    co_await Make(addressable, _canvas, "PopupConsent", self->_consent);
    co_await Make(addressable, _canvas, "PopupGameOver", self->_gameOver);
    co_await Make(addressable, _canvas, "SimulatedAdvertisement", self->_adPanel);

    if (auto* manager = Manager::GetInstance()) {
        engine::Ref<PopupManager> service(self.Get());
        if (manager->Request) manager->Request->SetPopupNotifier(std::make_shared<PopupRequestNotifier>(service));
        if (manager->Login) manager->Login->SetPrompts(std::make_shared<PopupSignInPrompts>(service));
    }
    // The navigation and the shot controls ask whether a popup holds the input.
    // The simulated advertisement covers everything while it shows: it
    // counts as one more level, so the popup beneath takes no keys.
    engine::Ref<SimulatedAdPanel> ad(self->_adPanel.Get());
    PopupGate::SetPopupStateSource([ad] {
        int open = static_cast<int>(PopupBase::PopupStack().size()) + (ad && ad->IsOpen() ? 1 : 0);
        return PopupState{open, PopupBase::AlredyTriggerClose()};
    });
    LinkOpener::SetFailureNotice([service = engine::Ref<PopupManager>(self.Get())] {
        auto* info = service ? service->Info() : nullptr;
        if (!info) {
            engine::Log::Warning("a link could not be opened, and there is no popup to say so");
            return;
        }
        info->SetKeyText(LinkOpener::FAILED_KEY).Show();
    });
    co_return true;
}

} // namespace tambrell
