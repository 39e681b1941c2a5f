#pragma once
// The options panel's privacy-policy page: fetches the policy from the
// content server and shows it in a scroll view, with the document's
// light-blue colour tags turned into the game's green. The remote's or
// keyboard's vertical axis scrolls it smoothly.
//
// When no content server is configured, or the fetch fails, the copy that
// ships with the game (in the player's language) is shown instead, marked as
// the offline copy. A fetched text always replaces it.

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

#include <functional>
#include <string>

namespace engine {
class ScrollView;
}

namespace tambrell {

class DynamicTextSize;
class OptionUI;

class PolicyUI : public engine::Component {
public:
    /// The document's colour and the one the page shows instead.
    static constexpr const char* DOCUMENT_BLUE = "#33ccff";
    static constexpr const char* GAME_GREEN = "#a9f91c";
    /// Largest move of the scroll position in one frame.
    static constexpr float MAX_SCROLL_STEP = 0.05f;
    /// The shipped copies' asset keys: this prefix and the language's name.
    static constexpr const char* OFFLINE_KEY_PREFIX = "Policy_";

    // Set in the scene.
    engine::Ref<tambrell::OptionUI> OptionUI;
    engine::Ref<engine::ScrollView> ScrollView;
    engine::Ref<DynamicTextSize> Text;
    /// Shown over the text while it is the shipped copy.
    engine::Ref<engine::SceneObject> OfflineMark;

    /// Fetches and shows the policy; `onFailed` runs when the server's copy
    /// could not be had (the shipped copy is shown then).
    void Show(std::function<void()> onFailed);
    void ShowPolicy() { Show({}); }
    void Close();

    /// The text last shown.
    const std::string& ShownText() const { return _text; }
    bool ShowsOfflineCopy() const { return _offline; }

    /// Every DOCUMENT_BLUE of `text` as GAME_GREEN.
    static std::string Recolour(std::string text);

protected:
    void OnUpdate() override;

private:
    void ShowText(std::string text, bool offline);
    void StartOffline();
    engine::Routine ShowOffline();

    std::string _text;
    bool _offline = false;
};

} // namespace tambrell
