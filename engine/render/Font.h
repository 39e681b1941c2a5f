#pragma once
// A TrueType face (SDL2_ttf over FreeType), opened from a file or from bytes,
// usable at any pixel size. Measuring needs no window or GL, so headless
// layout measures with the same metrics the renderer draws with.
//
// Main thread only: FreeType faces are not safe to share between threads.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct _TTF_Font;

namespace engine {

class BinaryAsset;

/// A font file that is missing, unreadable or not a font.
class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Font {
public:
    /// The font labels use when they name none (in the shipped assets).
    static std::string DefaultPath();

    /// Throws FontError naming the file when it cannot be read or is not a font.
    static std::shared_ptr<Font> FromFile(const std::filesystem::path& file);
    /// `name` identifies the font in messages (a file name, an asset key).
    static std::shared_ptr<Font> FromBytes(std::vector<std::uint8_t> bytes, std::string name);
    /// From a "font" asset of the asset store.
    static std::shared_ptr<Font> FromAsset(const BinaryAsset& asset);

    /// The font at DefaultPath(), opened on first use and shared; empty (with
    /// one logged warning) when it cannot be opened.
    static std::shared_ptr<Font> Default();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& Name() const { return _name; }
    /// Unique for the life of the process (a new font never reuses an old
    /// one's id, unlike its address).
    std::uint64_t Id() const { return _id; }

    /// Width in pixels of one line of UTF-8 text.
    int LineWidth(std::string_view text, int pixelSize);
    /// Bytes of `text` (whole UTF-8 characters) that fit in `width` pixels.
    std::size_t FittingBytes(std::string_view text, int pixelSize, int width);
    /// Height of one line's box, and the distance from one baseline to the next.
    int LineBoxHeight(int pixelSize);
    int LineSpacing(int pixelSize);

    /// How much of each pixel one line of glyphs covers, 0 (none) to 255
    /// (full): Width x Height bytes, row by row from the top. The line's box
    /// is the one LineWidth and LineBoxHeight measure. Empty for an empty line
    /// and for one the font cannot draw (logged).
    struct Coverage {
        int Width = 0;
        int Height = 0;
        std::vector<std::uint8_t> Alpha;
        bool Empty() const { return Alpha.empty(); }
        std::uint8_t At(int x, int y) const { return Alpha[static_cast<std::size_t>(y) * Width + x]; }
    };
    Coverage LineCoverage(std::string_view text, int pixelSize);

private:
    Font(std::vector<std::uint8_t> bytes, std::string name);
    _TTF_Font* AtSize(int pixelSize);

    /// SDL2_ttf reads glyphs from these bytes for as long as a face is open.
    std::vector<std::uint8_t> _bytes;
    std::string _name;
    std::uint64_t _id;
    /// One face per pixel size in use, the least recently used dropped past
    /// MAX_SIZES (best fit tries several sizes).
    struct Face {
        _TTF_Font* Handle;
        std::uint64_t LastUse;
    };
    std::map<int, Face> _faces;
    std::uint64_t _useCounter = 0;
    std::string _scratch;
};

} // namespace engine
