/*
 * Loads the display font on the first call and hands the same shared pointer to later callers.
 */
#include "content/Fonts.h"

#include "engine/core/DataPaths.h"
#include "engine/core/Log.h"
#include "engine/render/Font.h"

namespace tambrell::content {

std::shared_ptr<engine::Font> DisplayFont() {
    // The static keeps an empty result too, so a failed load is not tried again.
    static std::shared_ptr<engine::Font> font = [] {
        try {
            return engine::Font::FromFile(engine::DataPaths::Assets() / "fonts" / "Comfortaa-Bold.ttf");
        } catch (const std::exception& e) {
            engine::Log::Warning("display font not available, texts use the default font: {}", e.what());
            return std::shared_ptr<engine::Font>();
        }
    }();
    return font;
}

} // namespace tambrell::content
