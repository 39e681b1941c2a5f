#pragma once
// The options panel's data-setting page: the consent switch and the request
// to delete the player's data.
//
// The switch mirrors the device record's answer. Turning consent on applies
// at once; turning it off asks first (the reversed yes/no question), and
// only a yes changes anything.
//
// "Delete my data": where analytics keeps what it collected with a remote
// service, its personal-data page is opened in the browser. Where it keeps
// the events on this computer (the desktop), the player is asked to
// confirm, the events are deleted, and, when the game server knows this
// player, the server is asked to delete the player's profile too; each
// outcome is said in a notice.

#include "engine/core/Object.h"

#include <string>

namespace tambrell {

class ConsentSetting : public engine::Component {
public:
    /// The request that deletes the signed-in player's profile on the game server.
    static constexpr const char* DELETE_PROFILE = "user.delete_user_profile";

    // Set in the scene.
    /// Shown while consent is given.
    engine::Ref<engine::SceneObject> OnButton;
    /// Shown while it is not.
    engine::Ref<engine::SceneObject> OffButton;
    engine::Ref<engine::SceneObject> DeleteAllButton;
    engine::Ref<engine::SceneObject> BackButton;

    void Show();
    void Close();
    /// Bound to the two switch buttons: the value the switch moves to.
    void ChangeConsent(bool isOn);
    void DeleteData();

private:
    void SetConsent(bool isConsent);
    void ShowConsentState(bool isConsent);
    /// The desktop's deletion, after the player confirmed.
    void DeleteLocalData();
    void Notify(const std::string& key, const std::string& error = {});
};

} // namespace tambrell
