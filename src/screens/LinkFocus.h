#pragma once
// The links of a rich-text label reached by keys. While the label's selector
// has the focus, one link is focused and drawn in the focus colour: Tab (with
// Shift, backwards), the left and right arrows (the d-pad) and the pad's
// shoulder buttons step through the links, round at the ends; confirm
// presses the selector's button, which opens the focused link through the
// checked link opener (OpenFocused). The focus starts on the first link when
// the label takes the focus, so confirm never opens a link that is not shown
// as focused. With a scroll view, each step scrolls the view as little as
// brings the focused link's line into sight.
//
// The highlight is a colour tag put round the focused link's text; the
// label's own text (as its owner set it) is kept and comes back when the
// focus leaves. A text whose link tags cannot be found again in the markup
// still steps and opens, without the colour.

#include "engine/core/Object.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {
class Label;
class ScrollView;
} // namespace engine

namespace tambrell {

class MenuSelector;

class LinkFocus : public engine::Component {
public:
    /// The focused link's colour (the focus rings' gold).
    static constexpr const char* HIGHLIGHT = "#ffb703";

    // Set in the scene.
    engine::Ref<engine::Label> Text;
    /// The label's selector: links step only while it has the focus.
    engine::Ref<MenuSelector> Focus;
    /// Scrolled so the focused link shows (may be none).
    engine::Ref<engine::ScrollView> ScrollView;
    /// The page's other controls: Tab on one of them brings the focus to
    /// the text's first link.
    std::vector<engine::Ref<MenuSelector>> Others;

    /// One link on (+1) or back (-1), round at the ends.
    void Step(int direction);
    /// Opens the focused link; false when none is focused.
    bool OpenFocused();
    /// -1 when no link is focused.
    int FocusedIndex() const { return _index; }
    std::optional<std::string> FocusedLink() const;

protected:
    void OnUpdate() override;
    void OnDisable() override;

private:
    void TakeText();
    void Highlight();
    void ScrollToFocused();

    /// The label's text as its owner set it.
    std::string _plain;
    /// What this component last put into the label.
    std::string _shown;
    int _index = -1;
};

} // namespace tambrell
