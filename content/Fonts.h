#pragma once
// The fonts the scenes are built with. They are opened straight from the
// game's font folder rather than through the asset store, because the splash
// needs its title font before the store has loaded anything.

#include <memory>

namespace engine {
class Font;
}

namespace tambrell::content {

/// The display font (titles, buttons, the table's texts), opened once and
/// shared; empty (labels fall back to the default font) when it cannot be
/// read, which is logged once.
std::shared_ptr<engine::Font> DisplayFont();

} // namespace tambrell::content
