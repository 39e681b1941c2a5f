/*
 * Opens fonts from memory and measures or rasterises single lines of text through SDL2_ttf. The
 * factories all end in FromBytes, which opens one face as a trial before handing the font out.
 * Measuring and drawing then go through AtSize, which reuses or opens a face for the pixel size
 * and closes the least recently used one when the cache is full. A handle from AtSize is therefore
 * good only until a later call evicts it, and should not be stored.
 */
#include "engine/render/Font.h"

#include "engine/assets/Asset.h"
#include "engine/core/DataPaths.h"
#include "engine/core/Log.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>

namespace engine {
namespace {

/// Faces kept open per font; a label at one size and a best-fit search over a
/// few more stay well inside it.
constexpr std::size_t MAX_SIZES = 12;
/// The size a font is first opened at to prove its bytes are a font.
constexpr int PROBE_SIZE = 16;
/// FreeType refuses absurd sizes; nothing on screen needs more.
constexpr int MAX_PIXEL_SIZE = 1024;

// Counting starts at 1, so no font is given the id 0.
std::atomic<std::uint64_t> g_nextId{1};

// Sizes of 0 or below become 1 and 5000 becomes 1024. AtSize clamps before its lookup, so all
// oversized requests share one face.
int ClampSize(int pixelSize) { return std::clamp(pixelSize, 1, MAX_PIXEL_SIZE); }

} // namespace

Font::Font(std::vector<std::uint8_t> bytes, std::string name)
    : _bytes(std::move(bytes)), _name(std::move(name)), _id(g_nextId++) {
    // Counted by SDL2_ttf: every font holds the library open while it lives.
    if (TTF_Init() != 0) throw FontError("cannot start the font library: " + std::string(TTF_GetError()));
}

Font::~Font() {
    // The faces must be closed before the library is released, and while _bytes, which they read
    // from, still exists; members are destroyed only after this body.
    for (auto& [size, face] : _faces) TTF_CloseFont(face.Handle);
    TTF_Quit();
}

std::shared_ptr<Font> Font::FromBytes(std::vector<std::uint8_t> bytes, std::string name) {
    if (bytes.empty()) throw FontError("the font '" + name + "' is empty");
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<Font> font(new Font(std::move(bytes), std::move(name)));
    font->AtSize(PROBE_SIZE); // throws when the bytes are no font
    return font;
}

std::shared_ptr<Font> Font::FromFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw FontError("cannot read the font file " + file.string() + ": it does not exist or is unreadable");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end of the file is normal; only bad() marks a failed read. An empty file gets
    // past this check and is refused by FromBytes.
    if (in.bad()) throw FontError("cannot read the font file " + file.string());
    return FromBytes(std::move(bytes), file.string());
}

std::shared_ptr<Font> Font::FromAsset(const BinaryAsset& asset) {
    std::string name = asset.FullPath.empty() ? asset.Key : asset.FullPath;
    // Bytes already in memory win and are copied into the font, so the asset need not outlive it.
    // Without them the file at FullPath is read.
    if (!asset.Bytes.empty()) return FromBytes(asset.Bytes, name);
    return FromFile(asset.FullPath);
}

std::string Font::DefaultPath() { return (DataPaths::Assets() / "fonts" / "LiberationSans-Regular.ttf").string(); }

std::shared_ptr<Font> Font::Default() {
    static std::mutex mutex;
    static std::shared_ptr<Font> font;
    static bool tried = false;
    std::lock_guard lock(mutex);
    if (!tried) {
        // Set before the attempt, so a failed open is not repeated, nor its warning logged again,
        // on every later call. The lock covers only this first opening, not use of the returned
        // font.
        tried = true;
        try {
            font = FromFile(DefaultPath());
        } catch (const FontError& e) {
            Log::Warning("no default font, labels without a font show no text: {}", e.what());
        }
    }
    return font;
}

_TTF_Font* Font::AtSize(int pixelSize) {
    pixelSize = ClampSize(pixelSize);
    ++_useCounter;
    if (auto it = _faces.find(pixelSize); it != _faces.end()) {
        it->second.LastUse = _useCounter;
        return it->second.Handle;
    }
    // SDL does not copy this memory, so _bytes must not change or be reallocated while a face is
    // open.
    SDL_RWops* rw = SDL_RWFromConstMem(_bytes.data(), static_cast<int>(_bytes.size()));
    // The argument 1 makes SDL2_ttf close the stream itself, even when opening fails, so it must
    // not be freed here.
    TTF_Font* handle = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    if (!handle) throw FontError("the font '" + _name + "' cannot be opened: " + TTF_GetError());
    // Eviction waits until the new face is open, so a failed open costs no cached face. With 12
    // sizes held, a 13th closes the one with the lowest LastUse; the new face is not in the map
    // yet and cannot be chosen.
    if (_faces.size() >= MAX_SIZES) {
        auto oldest = std::min_element(_faces.begin(), _faces.end(),
                                       [](const auto& a, const auto& b) { return a.second.LastUse < b.second.LastUse; });
        TTF_CloseFont(oldest->second.Handle);
        _faces.erase(oldest);
    }
    _faces.emplace(pixelSize, Face{handle, _useCounter});
    return handle;
}

int Font::LineWidth(std::string_view text, int pixelSize) {
    if (text.empty()) return 0;
    // A string_view need not end in a zero byte, which the C call requires. Copying into the
    // member reuses its storage from call to call.
    _scratch.assign(text);
    int w = 0, h = 0;
    // A measuring failure gives 0, but a face that cannot be opened still throws FontError from
    // AtSize.
    if (TTF_SizeUTF8(AtSize(pixelSize), _scratch.c_str(), &w, &h) != 0) return 0;
    return w;
}

std::size_t Font::FittingBytes(std::string_view text, int pixelSize, int width) {
    if (text.empty() || width <= 0) return 0;
    _scratch.assign(text);
    int extent = 0, count = 0;
    if (TTF_MeasureUTF8(AtSize(pixelSize), _scratch.c_str(), width, &extent, &count) != 0) return 0;
    // The count is in characters; walk that many UTF-8 sequences.
    std::size_t i = 0;
    for (int c = 0; c < count && i < text.size(); ++c) {
        // Steps over the lead byte, then over the continuation bytes of the form 10xxxxxx. For
        // "éa" with a count of 2, é takes 2 bytes and a takes 1, so the result is 3 and no
        // character is cut in half.
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

int Font::LineBoxHeight(int pixelSize) { return TTF_FontHeight(AtSize(pixelSize)); }

int Font::LineSpacing(int pixelSize) { return TTF_FontLineSkip(AtSize(pixelSize)); }

Font::Coverage Font::LineCoverage(std::string_view text, int pixelSize) {
    Coverage out;
    if (text.empty()) return out;
    _scratch.assign(text);
    // White at full opacity leaves the glyph's coverage unscaled in the alpha channel.
    SDL_Surface* s = TTF_RenderUTF8_Blended(AtSize(pixelSize), _scratch.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) {
        Log::Warning("the font '{}' cannot draw a line: {}", _name, TTF_GetError());
        return out;
    }
    // Blended lines are 32-bit ARGB; the glyphs' coverage is the alpha.
    if (s->format->BytesPerPixel == 4 && s->w > 0 && s->h > 0) {
        out.Width = s->w;
        out.Height = s->h;
        out.Alpha.resize(static_cast<std::size_t>(s->w) * s->h);
        // Masking and shifting isolates alpha: with mask 0xFF000000 and shift 24, the pixel
        // 0x80FFFFFF gives 128.
        const std::uint32_t amask = s->format->Amask;
        const int ashift = s->format->Ashift;
        if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
        for (int y = 0; y < s->h; ++y) {
            // Surface rows are pitch bytes apart, which may be more than Width * 4 because of
            // padding, while the output rows are packed at Width bytes each.
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                                     static_cast<std::size_t>(y) * s->pitch);
            std::uint8_t* dst = &out.Alpha[static_cast<std::size_t>(y) * s->w];
            for (int x = 0; x < s->w; ++x) dst[x] = static_cast<std::uint8_t>((row[x] & amask) >> ashift);
        }
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    }
    SDL_FreeSurface(s);
    return out;
}

} // namespace engine
