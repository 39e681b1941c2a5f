#pragma once
// The popup service: creates the popup canvas and the shared popups once
// at boot, under its own object (so they survive scene changes), and hands
// them out. Info, Selection, Notification, Conflict, Pause and Consent come
// reset to their defaults; Rate, Bonus and GameOver come as they are. The
// simulated advertisement's card lives on the same canvas.
//
// Loading also puts the popups in front of the request channel's error
// notices and of the sign-in's messages and consent question.

#include "engine/core/Object.h"
#include "engine/routine/Task.h"

namespace tambrell {

class AddressableManager;
class PopupInfo;
class PopupSelection;
class PopupNotification;
class PopupConflict;
class BonusPrizeSettings;
class PopupRate;
class PopupConsent;
class PopupPauseGame;
class PopupGameOver;
class SimulatedAdPanel;

class PopupManager : public engine::Component {
public:
    /// The keys, in the order the popups are made (later ones draw above
    /// earlier ones until a popup is opened, which brings it to the front).
    static constexpr const char* CANVAS_KEY = "PopupCanvas";

    /// Steps run one after the other; a failing step fails the task and the
    /// popups made before it stay (a retry makes only the missing ones).
    engine::Task<bool> LoadAssetAsync(AddressableManager& addressable);

    /// Null before LoadAssetAsync has made them.
    PopupInfo* Info();
    PopupSelection* Selection();
    PopupNotification* Notification();
    PopupConflict* Conflict();
    PopupPauseGame* Pause();
    PopupConsent* Consent();
    PopupRate* Rate() const { return _rate.Get(); }
    BonusPrizeSettings* Bonus() const { return _bonus.Get(); }
    /// The end of every stage attempt (comes as it is).
    PopupGameOver* GameOver() const { return _gameOver.Get(); }
    /// The simulated advertisement's card, above every popup while it shows.
    SimulatedAdPanel* AdPanel() const { return _adPanel.Get(); }
    engine::SceneObject* Canvas() const { return _canvas.Get(); }

private:
    engine::Ref<engine::SceneObject> _canvas;
    engine::Ref<PopupInfo> _info;
    engine::Ref<PopupSelection> _selection;
    engine::Ref<PopupNotification> _notification;
    engine::Ref<PopupConflict> _conflict;
    engine::Ref<BonusPrizeSettings> _bonus;
    engine::Ref<PopupRate> _rate;
    engine::Ref<PopupConsent> _consent;
    engine::Ref<PopupPauseGame> _pause;
    engine::Ref<PopupGameOver> _gameOver;
    engine::Ref<SimulatedAdPanel> _adPanel;
};

} // namespace tambrell
