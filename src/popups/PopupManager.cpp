#include "popups/PopupManager.h"

#include "popups/PopupConflict.h"
#include "popups/PopupConsent.h"
#include "popups/PopupInfo.h"
#include "popups/PopupNotification.h"
#include "popups/PopupPauseGame.h"
#include "popups/PopupSelection.h"

namespace tambrell {

// Making the popups and wiring them to the services is the composition
// root's (boot/PopupComposition.cpp): it knows the meta-game's popups too.

PopupInfo* PopupManager::Info() { return _info ? &_info->SetDefault() : nullptr; }
PopupSelection* PopupManager::Selection() { return _selection ? &_selection->SetDefault() : nullptr; }
PopupNotification* PopupManager::Notification() { return _notification ? &_notification->SetDefault() : nullptr; }
PopupConflict* PopupManager::Conflict() { return _conflict ? &_conflict->SetDefault() : nullptr; }
PopupPauseGame* PopupManager::Pause() { return _pause ? &_pause->SetDefault() : nullptr; }
PopupConsent* PopupManager::Consent() { return _consent ? &_consent->SetDefault() : nullptr; }

} // namespace tambrell
