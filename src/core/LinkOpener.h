#pragma once
// The one way the game opens an outside link. Only web and mail addresses
// (https, http, mailto) are handed to the system; the log names each link
// without its query string (a query can carry a player's id or a token).
// The system's opener runs on its own and the call returns at once; an open
// that is refused, cannot start, or fails afterwards tells the player with a
// notice, never with silence.

#include <functional>
#include <string>
#include <string_view>

namespace tambrell {

struct LinkOpener {
    LinkOpener() = delete;

    /// The key of the notice shown when a link cannot be opened ("PopupTitle/"
    /// and "Popup/" + it).
    static constexpr const char* FAILED_KEY = "LinkFailed";

    /// https, http or mailto, with something after the scheme, and no
    /// control character or space anywhere.
    static bool IsAllowed(std::string_view url);
    /// The link as logged: without its query string and fragment.
    static std::string ForLog(std::string_view url);
    /// Hands the link to the system; false (after the notice) when it is
    /// refused or could not be handed over.
    static bool Open(const std::string& url);

    /// Who shows the notice of a link that could not be opened: the popup
    /// layer fills it once its popups exist. Until then, and after an empty
    /// function, the failure is only logged.
    static void SetFailureNotice(std::function<void()> notice);
};

} // namespace tambrell
