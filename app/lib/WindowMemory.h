#pragma once
// The window's place and size between runs, kept in the data folder as
// window.json: one entry per window shape ("portrait", "television"), so a
// television run does not open the next portrait window in its shape.

#include "engine/render/WindowFit.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tambrell {

class WindowMemory {
public:
    static constexpr const char* FILE_NAME = "window.json";
    /// Sizes outside this range are not a window anyone left behind.
    static constexpr int MIN_SIZE = 64;
    static constexpr int MAX_SIZE = 16384;

    /// The remembered geometry of `shape`; empty when none is kept. A file
    /// that cannot be read is named in a warning and left as it is.
    static std::optional<engine::ScreenRect> Load(const std::filesystem::path& dataDir, const std::string& shape);
    /// Keeps `geometry` for `shape` (the other shapes' entries stay), through
    /// a temporary file renamed over the old one; false, with a warning, when
    /// it cannot be written.
    static bool Save(const std::filesystem::path& dataDir, const std::string& shape, const engine::ScreenRect& geometry);
};

} // namespace tambrell
