// Helper::SetSelectorBatch lives with the navigation it wires.
#include "core/Helper.h"

#include "ui/MenuSelector.h"

#include <stdexcept>
#include <string>

namespace tambrell {

void Helper::SetSelectorBatch(const std::vector<MenuSelector*>& selectors, int row) {
    if (row < 1) throw std::invalid_argument("selector grid needs at least 1 column, got " + std::to_string(row));
    using Dir = Enum::SelectDirection;
    const int count = static_cast<int>(selectors.size());
    for (int i = 0; i < count; ++i) {
        auto* s = selectors[static_cast<std::size_t>(i)];
        if (!s) continue;
        auto at = [&](int j) { return selectors[static_cast<std::size_t>(j)]; };
        if (i + 1 < count && (i + 1) % row != 0) s->SetLink(Dir::Right, at(i + 1));
        if (i % row != 0) s->SetLink(Dir::Left, at(i - 1));
        if (i + row < count) s->SetLink(Dir::Down, at(i + row));
        if (i - row >= 0) s->SetLink(Dir::Up, at(i - row));
    }
}

} // namespace tambrell
