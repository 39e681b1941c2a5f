#pragma once
// A bar that shows an amount of a maximum, as a fill and as "amount/max".

#include "engine/core/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"

#include <fmt/format.h>

namespace tambrell {

class SlidingBarText : public engine::Component {
public:
    engine::Ref<engine::Image> Image;
    engine::Ref<engine::Label> Text;

    /// A maximum of 0 shows an empty fill rather than dividing by it.
    void Set(int amount, int maxAmount) {
        if (auto* text = Text.Get()) text->text = fmt::format("{0}/{1}", amount, maxAmount);
        if (auto* image = Image.Get())
            image->FillAmount = maxAmount == 0 ? 0.0f : static_cast<float>(amount) / static_cast<float>(maxAmount);
    }
};

} // namespace tambrell
