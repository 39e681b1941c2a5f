#include "ui/PopupGate.h"

namespace tambrell {
namespace {

std::function<PopupState()>& Source() {
    static std::function<PopupState()> source;
    return source;
}

} // namespace

PopupState PopupGate::Current() {
    auto& source = Source();
    return source ? source() : PopupState{};
}

void PopupGate::SetPopupStateSource(std::function<PopupState()> source) { Source() = std::move(source); }

bool PopupBlocksInput() {
    auto state = PopupGate::Current();
    return state.OpenCount > 0 || state.Transitioning;
}

} // namespace tambrell
