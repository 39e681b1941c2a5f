// The table's looks: materials and the small textures painted for them.
// Ball textures wrap the sphere (longitude across, latitude down) and are
// the same at both poles, so a ball at rest, seen from above, shows its mark
// centred whichever pole faces up. Every tier differs in colour and in a
// mark, so the tiers read apart without colour too.
#include "content/Palette.h"
#include "content/Table.h"
#include "engine/core/Log.h"
#include "engine/render/Font.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace tambrell::content::table {
namespace {

using engine::Color;
constexpr float PI = 3.14159265f;

std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

/// A texture painted pixel by pixel from (u, v) in 0..1, v = 0 the top row.
std::shared_ptr<engine::Texture> Paint(int w, int h, const std::function<Color(float u, float v)>& colourAt) {
    auto t = std::make_shared<engine::Texture>(w, h);
    auto& px = t->Pixels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color c = colourAt((x + 0.5f) / w, (y + 0.5f) / h);
            std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
            px[i] = Byte(c.r);
            px[i + 1] = Byte(c.g);
            px[i + 2] = Byte(c.b);
            px[i + 3] = Byte(c.a);
        }
    return t;
}

/// Small deterministic noise for grain (no engine random: looks must not
/// change a seeded run's numbers).
float Hash(int x, int y) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float Smooth(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

/// 1 inside the band [a, b] with soft edges of `soft`.
float Band(float x, float a, float b, float soft = 0.02f) { return Smooth(a - soft, a + soft, x) * (1 - Smooth(b - soft, b + soft, x)); }

Color Mix(Color a, Color b, float t) { return Color::Lerp(a, b, std::clamp(t, 0.0f, 1.0f)); }
Color Scale(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

/// Angle from the nearer pole (0 .. pi/2) and the longitude (0 .. 2 pi) of a
/// sphere texture point.
struct Polar {
    float P, Theta;
};
Polar ToPolar(float u, float v) {
    float phi = v * PI;
    return {std::min(phi, PI - phi), u * 2 * PI};
}

/// A ball texture from a function of the polar position.
std::shared_ptr<engine::Texture> BallTexture(const std::function<Color(Polar)>& f) {
    return Paint(256, 128, [&](float u, float v) { return f(ToPolar(u, v)); });
}

/// A 5-pointed star around the pole: 1 inside.
float Star(Polar p, float inner, float outer) {
    float k = std::fmod(p.Theta * 5 / (2 * PI), 1.0f);
    float tri = std::abs(k - 0.5f) * 2; // 1 at a point, 0 between points
    float radius = inner + (outer - inner) * tri * tri;
    return 1 - Smooth(radius - 0.03f, radius + 0.03f, p.P);
}

std::shared_ptr<engine::Material> Make(const std::string& name, Color base, float gloss,
                                       std::shared_ptr<engine::Texture> texture = {}) {
    auto m = std::make_shared<engine::Material>(name, base);
    m->Gloss = gloss;
    m->MainTexture = std::move(texture);
    return m;
}

template <class K> using Cache = std::map<K, std::shared_ptr<engine::Material>>;

// --- tiers -------------------------------------------------------------------------

std::shared_ptr<engine::Material> MakeTier(BouncyBallSkin tier) {
    switch (tier) {
    case BouncyBallSkin::Metal:
        // Plain, matte gunmetal: the one ball without a mark.
        return Make("MetalBall", palette::TierMetal, 0.15f, BallTexture([](Polar p) {
                        float grain = 0.94f + 0.06f * Hash(static_cast<int>(p.Theta * 40), static_cast<int>(p.P * 40));
                        return Scale(Color{1, 1, 1}, grain);
                    }));
    case BouncyBallSkin::Bronze:
        // One dark ring round the pole.
        return Make("BronzeBall", Color{1, 1, 1}, 0.45f, BallTexture([](Polar p) {
                        return Mix(palette::TierBronze, palette::TierBronzeMark, Band(p.P, 0.52f, 0.78f));
                    }));
    case BouncyBallSkin::Silver:
        // Two rings.
        return Make("SilverBall", Color{1, 1, 1}, 0.7f, BallTexture([](Polar p) {
                        float rings = std::max(Band(p.P, 0.26f, 0.42f), Band(p.P, 0.7f, 0.86f));
                        return Mix(palette::TierSilver, palette::TierSilverMark, rings);
                    }));
    case BouncyBallSkin::Gold:
        // A bright star on a glossy gold ball.
        return Make("GoldenBall", Color{1, 1, 1}, 0.9f, BallTexture([](Polar p) {
                        float rim = Band(p.P, 0.86f, 0.94f);
                        Color c = Mix(palette::TierGold, palette::TierGoldMark, Star(p, 0.3f, 0.8f));
                        return Mix(c, Scale(palette::TierGold, 0.7f), rim);
                    }));
    case BouncyBallSkin::Diamond:
        break;
    }
    // Diamond: a cut stone seen from above: a table facet in the middle, star
    // and kite facets around it, each with its own shade, and thin bright edges.
    auto m = Make("DiamondBall", Color{1, 1, 1}, 1.0f, BallTexture([](Polar p) {
                      constexpr int SECTORS = 8;
                      float s = p.Theta / (2 * PI) * SECTORS;
                      int sector = static_cast<int>(s);
                      float within = s - sector; // 0..1 across the sector
                      int ring = p.P < 0.35f ? 0 : p.P < 0.85f ? 1 : 2;
                      // Split each sector of the middle ring into two triangles.
                      float r = (p.P - 0.35f) / 0.5f;
                      int half = ring == 1 ? (within < 0.5f ? (r < within * 2 ? 0 : 1) : (r < (1 - within) * 2 ? 0 : 2)) : 0;
                      float shade = ring == 0 ? 1.15f : 0.72f + 0.45f * Hash(sector * 3 + half, ring);
                      float edge = std::max({Band(within, -0.04f, 0.04f, 0.01f), Band(within, 0.96f, 1.04f, 0.01f),
                                             Band(p.P, 0.33f, 0.37f, 0.01f), Band(p.P, 0.83f, 0.87f, 0.01f)});
                      if (ring == 0) edge = Band(p.P, 0.33f, 0.37f, 0.01f);
                      return Mix(Scale(palette::TierDiamond, shade), palette::Cream, edge * 0.8f);
                  }));
    m->EmissionColor = palette::TierDiamond;
    m->EmissionStrength = 0.18f;
    return m;
}

// --- main-ball skins ---------------------------------------------------------------

enum class Mark { Dot, Sectors, Bullseye, Checker, Spiral, TwoTone, Polka, Rainbow };
struct Skin {
    Color A, B;
    Mark Pattern;
    int Count;
};

const std::array<Skin, 10>& Skins() {
    static const std::array<Skin, 10> skins{{
        {palette::Ball, palette::Cream, Mark::Dot, 0},
        {Color::Hex(0x3A86FF), palette::Cream, Mark::Sectors, 6},
        {Color::Hex(0x2A9D8F), Color::Hex(0xFFD166), Mark::Bullseye, 0},
        {Color::Hex(0x7B2CBF), Color::Hex(0xFF8FAB), Mark::Checker, 0},
        {Color::Hex(0xFB8500), palette::Cream, Mark::Spiral, 0},
        {Color::Hex(0x00B4D8), Color::Hex(0x03045E), Mark::TwoTone, 0},
        {Color::Hex(0xFF5D8F), palette::Cream, Mark::Polka, 0},
        {Color::Hex(0x222831), Color::Hex(0xFFD60A), Mark::Dot, 0},
        {Color::Hex(0x80B918), Color::Hex(0x1B4332), Mark::Sectors, 4},
        {palette::Cream, palette::Ball, Mark::Rainbow, 0},
    }};
    return skins;
}

Color SkinAt(const Skin& s, Polar p) {
    switch (s.Pattern) {
    case Mark::Dot: return Mix(s.A, s.B, 1 - Smooth(0.3f, 0.36f, p.P));
    case Mark::Sectors: {
        int k = static_cast<int>(p.Theta / (2 * PI) * s.Count);
        return (k % 2) ? s.B : s.A;
    }
    case Mark::Bullseye: {
        float ring = std::fmod(p.P / 0.22f, 2.0f);
        return ring < 1 ? s.B : s.A;
    }
    case Mark::Checker: {
        int a = static_cast<int>(p.Theta / (2 * PI) * 8), b = static_cast<int>(p.P / 0.3f);
        return ((a + b) % 2) ? s.B : s.A;
    }
    case Mark::Spiral: {
        float k = std::fmod(p.Theta / (2 * PI) * 3 + p.P * 2.2f, 1.0f);
        return Mix(s.A, s.B, Band(k, 0.0f, 0.35f, 0.04f));
    }
    case Mark::TwoTone: return p.Theta < PI ? s.A : s.B;
    case Mark::Polka: {
        float cell = 0.32f;
        float a = std::fmod(p.Theta * std::sin(std::max(p.P, 0.2f)), cell) - cell / 2;
        float b = std::fmod(p.P, cell) - cell / 2;
        return Mix(s.A, s.B, 1 - Smooth(0.08f, 0.1f, std::sqrt(a * a + b * b)));
    }
    case Mark::Rainbow: {
        float h = p.Theta / (2 * PI) * 6;
        Color hue{engine::Clamp01(std::abs(h - 3) - 1), engine::Clamp01(2 - std::abs(h - 2)), engine::Clamp01(2 - std::abs(h - 4)), 1};
        return Mix(hue, s.A, 1 - Smooth(0.28f, 0.34f, p.P));
    }
    }
    return s.A;
}

// --- fields ------------------------------------------------------------------------

struct FieldLook {
    Color Cloth, Line;
};

std::shared_ptr<engine::Material> MakeField(ItemId id) {
    FieldLook look = id == ItemId::Field2   ? FieldLook{palette::Field2, palette::Field2Line}
                     : id == ItemId::Field3 ? FieldLook{palette::Field3, palette::Field3Line}
                                            : FieldLook{palette::Felt, palette::FeltLine};
    // The floor's top face spans the table (plus the rim under the walls):
    // u across x, v along z. Grain, a border line, the centre spot and ring.
    constexpr int W = 256, H = 384;
    auto texture = Paint(W, H, [&](float u, float v) {
        float x = (u - 0.5f) * 36, z = (0.5f - v) * 52 + 9; // world units, roughly
        float grain = 0.93f + 0.07f * Hash(static_cast<int>(u * W), static_cast<int>(v * H));
        float weave = 0.985f + 0.015f * std::sin((u * W + v * H) * 1.7f);
        Color c = Scale(look.Cloth, grain * weave);
        // Darker towards the rim, as under a lamp.
        float r = std::sqrt((x / 20) * (x / 20) + ((z - 9) / 30) * ((z - 9) / 30));
        c = Scale(c, 1.08f - 0.22f * r * r);
        float border = std::max(Band(std::abs(x), 14.9f, 15.1f, 0.05f) * (z > -14.6f && z < 32.6f),
                                Band(z, -14.6f, -14.4f, 0.05f) * (std::abs(x) < 15.1f));
        border = std::max(border, Band(z, 32.4f, 32.6f, 0.05f) * (std::abs(x) < 15.1f));
        float dist = std::sqrt(x * x + (z - 9) * (z - 9));
        float ring = Band(dist, 5.8f, 6.0f, 0.05f) + (1 - Smooth(0.25f, 0.35f, dist));
        return Mix(c, look.Line, std::min(1.0f, border + ring) * 0.35f);
    });
    texture->Smooth = true;
    auto m = Make(std::string(Enum::Name(id)), Color{1, 1, 1}, 0.05f, texture);
    return m;
}

// --- launchers ---------------------------------------------------------------------

LauncherSkin KindOf(ItemId id) {
    int i = static_cast<int>(id);
    if (i >= static_cast<int>(ItemId::IceLauncher1)) return LauncherSkin::Ice;
    if (i >= static_cast<int>(ItemId::FireLauncher1)) return LauncherSkin::Fire;
    return LauncherSkin::Spinner;
}

/// The launcher's cap: a glowing pad with the kind's sign (spinner blades,
/// a flame, a snowflake), on a square (the cap's disc fills it).
std::shared_ptr<engine::Texture> PadTexture(LauncherSkin kind, Color main, Color sign, bool spent) {
    return Paint(128, 128, [=](float u, float v) {
        float x = (u - 0.5f) * 2, y = (0.5f - v) * 2;
        float r = std::sqrt(x * x + y * y), a = std::atan2(y, x);
        float mark = 0;
        switch (kind) {
        case LauncherSkin::Spinner: {
            // Three curved blades.
            float k = std::fmod((a + PI) / (2 * PI) * 3 + r * 0.9f, 1.0f);
            mark = Band(k, 0.0f, 0.3f, 0.04f) * Band(r, 0.2f, 0.78f, 0.04f);
            break;
        }
        case LauncherSkin::Fire: {
            // A flame: a teardrop pointing up, with a wavy tip.
            float yy = y + 0.25f;
            float width = 0.42f * std::sqrt(std::max(0.0f, 1 - (yy - 0.1f) * (yy - 0.1f) / 0.5f)) *
                          (0.85f + 0.15f * std::sin(yy * 14));
            mark = (std::abs(x) < width && yy > -0.55f && yy < 0.75f) ? 1.0f : 0.0f;
            break;
        }
        case LauncherSkin::Ice: {
            // A six-armed snowflake.
            float k = std::fmod(a + 2 * PI, PI / 3) - PI / 6;
            float arm = Band(std::abs(r * std::sin(k)), -1, 0.07f, 0.02f) * Band(r, 0.0f, 0.75f, 0.03f);
            float twig = Band(std::abs(std::abs(r * std::sin(k)) - (r - 0.45f) * 0.6f), -1, 0.05f, 0.02f) *
                         Band(r, 0.45f, 0.7f, 0.03f);
            mark = std::max(arm, twig);
            break;
        }
        }
        Color base = Mix(Scale(main, 1.15f), Scale(main, 0.7f), r);
        float rim = Band(r, 0.86f, 0.98f, 0.02f);
        Color c = Mix(base, sign, mark * (spent ? 0.5f : 1.0f));
        return Mix(c, spent ? palette::Spent : palette::Cream, rim * 0.7f);
    });
}

std::shared_ptr<engine::Material> MakeLauncher(ItemId id, bool spent) {
    LauncherSkin kind = KindOf(id);
    int variant = (static_cast<int>(id) - static_cast<int>(ItemId::SpinnerLauncher1)) % 3;
    static const std::array<std::array<Color, 3>, 3> mains{{
        {palette::Spinner, Color::Hex(0x4361EE), Color::Hex(0x06D6A0)},
        {palette::Fire, Color::Hex(0xD00000), Color::Hex(0xFFBA08)},
        {palette::Ice, Color::Hex(0x90E0EF), Color::Hex(0xCDB4DB)},
    }};
    Color main = mains[static_cast<int>(kind)][variant];
    Color sign = kind == LauncherSkin::Fire ? Color::Hex(0xFFE066) : palette::Cream;
    if (spent) main = Mix(palette::Spent, main, 0.12f);
    auto m = Make(std::string(Enum::Name(id)) + (spent ? "Gray" : ""), Color{1, 1, 1}, spent ? 0.1f : 0.6f,
                  PadTexture(kind, main, sign, spent));
    if (!spent) {
        // The pads glow: a launcher that can still catch reads as lit.
        m->EmissionColor = main;
        m->EmissionStrength = 0.35f;
    }
    return m;
}

// --- text pictures -------------------------------------------------------------------

/// Coverage (0..255) of one line of text, w x h; empty when no font draws it.
std::vector<std::uint8_t> TextCoverage(const std::string& text, int pixelSize, int& w, int& h) {
    w = h = 0;
    auto font = DisplayFont();
    if (!font) return {};
    auto line = font->LineCoverage(text, pixelSize);
    w = line.Width;
    h = line.Height;
    return std::move(line.Alpha);
}

/// A rounded badge with a word on it, and a marker of the grade's rank on
/// its left (stars: 3 Perfect, 2 Good, 1 Not bad, none Clumsy), so the grade
/// reads by its shape as well as by its colour.
std::shared_ptr<engine::Texture> Badge(const std::string& word, Color fill, Color ink, int stars) {
    constexpr int W = 512, H = 160;
    // The word sits between the stars and the pill's right end; long words
    // are set smaller rather than run over the edge.
    const int left = stars > 0 ? 112 : 40, right = W - 40;
    int tw = 0, th = 0, size = 84;
    auto text = TextCoverage(word, size, tw, th);
    while (tw > right - left && size > 40) {
        size -= 4;
        text = TextCoverage(word, size, tw, th);
    }
    int textX = left + (right - left - tw) / 2, textY = (H - th) / 2;
    return Paint(W, H, [&](float u, float v) {
        float x = u * W, y = v * H;
        // Rounded rectangle (pill) with a drop shadow and a light outline.
        auto pill = [&](float ox, float oy, float inset) {
            float hx = W / 2.0f - inset - 8, hy = H / 2.0f - inset - 8, rr = hy;
            float dx = std::max(std::abs(x - W / 2.0f - ox) - (hx - rr), 0.0f);
            float dy = std::max(std::abs(y - H / 2.0f - oy) - (hy - rr), 0.0f);
            return 1 - Smooth(rr - 1.5f, rr + 1.5f, std::sqrt(dx * dx + dy * dy));
        };
        float shadow = pill(0, 8, 0), body = pill(0, 0, 4), inner = pill(0, 0, 12);
        Color c{0, 0, 0, shadow * 0.35f};
        c = Mix(c, palette::Cream, body);
        c = Mix(c, fill, inner);
        c.a = std::max(shadow * 0.35f, body);
        // Stars along the left.
        for (int i = 0; i < stars; ++i) {
            float cx = 64 + i * 18.0f, cy = H / 2.0f - 34 + i * 34.0f;
            float dx = x - cx, dy = y - cy;
            Polar p{std::sqrt(dx * dx + dy * dy) / 16, std::atan2(-dy, dx) + PI / 2 + 2 * PI};
            c = Mix(c, palette::Cream, Star(p, 0.45f, 1.0f) * inner);
        }
        int ix = static_cast<int>(x) - textX, iy = static_cast<int>(y) - textY;
        if (ix >= 0 && iy >= 0 && ix < tw && iy < th) {
            float a = text[static_cast<std::size_t>(iy) * tw + ix] / 255.0f;
            c = Mix(c, ink, a * inner);
        }
        return c;
    });
}

} // namespace

// --- public ------------------------------------------------------------------------------



std::shared_ptr<engine::Material> TierMaterial(BouncyBallSkin tier) {
    static Cache<BouncyBallSkin> cache;
    auto& m = cache[tier];
    if (!m) m = MakeTier(tier);
    return m;
}

std::shared_ptr<engine::Material> MainBallMaterial(int index) {
    static Cache<int> cache;
    index = std::clamp(index, 0, 9);
    auto& m = cache[index];
    if (!m) {
        const Skin& s = Skins()[static_cast<std::size_t>(index)];
        m = Make("ball" + std::to_string(index), Color{1, 1, 1}, 0.95f, BallTexture([&s](Polar p) { return SkinAt(s, p); }));
    }
    return m;
}

std::shared_ptr<engine::Material> FireBallMaterial() {
    static auto m = [] {
        auto fire = Make("FireSkin", Color{1, 1, 1}, 0.5f, BallTexture([](Polar p) {
                             float flick = Hash(static_cast<int>(p.Theta * 12), static_cast<int>(p.P * 10));
                             float t = Smooth(0.1f, 1.5f, p.P + flick * 0.35f);
                             return Mix(Color::Hex(0xFFE066), Color::Hex(0xD62828), t);
                         }));
        fire->EmissionColor = palette::Fire;
        fire->EmissionStrength = 0.65f;
        return fire;
    }();
    return m;
}

std::shared_ptr<engine::Material> IceBallMaterial() {
    static auto m = [] {
        auto ice = Make("IceSkin", Color{1, 1, 1}, 1.0f, BallTexture([](Polar p) {
                            // Frost: bright cracks on pale blue.
                            float k = std::fmod(p.Theta * 5 / (2 * PI) + p.P * 0.7f, 1.0f);
                            float crack = Band(k, 0.47f, 0.53f, 0.015f) * Smooth(0.15f, 0.3f, p.P);
                            float frost = 0.9f + 0.1f * Hash(static_cast<int>(p.Theta * 30), static_cast<int>(p.P * 30));
                            return Mix(Scale(palette::IceBall, frost), palette::Cream, crack + (1 - Smooth(0.1f, 0.2f, p.P)) * 0.6f);
                        }));
        ice->EmissionColor = palette::Ice;
        ice->EmissionStrength = 0.25f;
        return ice;
    }();
    return m;
}

std::shared_ptr<engine::Material> FieldMaterial(ItemId field) {
    static Cache<ItemId> cache;
    if (field != ItemId::Field2 && field != ItemId::Field3) field = ItemId::Field1;
    auto& m = cache[field];
    if (!m) m = MakeField(field);
    return m;
}

std::shared_ptr<engine::Material> LauncherMaterial(ItemId skin, bool spent) {
    static Cache<std::pair<ItemId, bool>> cache;
    auto& m = cache[{skin, spent}];
    if (!m) m = MakeLauncher(skin, spent);
    return m;
}

std::shared_ptr<engine::Material> LauncherTopMaterial(LauncherSkin) {
    static auto m = [] {
        auto top = Make("LauncherTop", palette::Cream.WithAlpha(0.85f), 0.8f);
        top->Transparent = true;
        top->EmissionColor = palette::Cream;
        top->EmissionStrength = 0.3f;
        return top;
    }();
    return m;
}

std::shared_ptr<engine::Texture> GradeTexture(PowerBarImage grade) {
    static std::map<PowerBarImage, std::shared_ptr<engine::Texture>> cache;
    auto& t = cache[grade];
    if (t) return t;
    switch (grade) {
    case PowerBarImage::Perfect: t = Badge("PERFECT!", palette::GradePerfect, palette::Cream, 3); break;
    case PowerBarImage::Good: t = Badge("GOOD", palette::GradeGood, palette::Cream, 2); break;
    case PowerBarImage::NotBad: t = Badge("NOT BAD", palette::GradeNotBad, palette::Night, 1); break;
    case PowerBarImage::Clumsy: t = Badge("CLUMSY", palette::GradeClumsy, palette::Cream, 0); break;
    }
    return t;
}

std::shared_ptr<engine::Texture> FlashTexture() {
    static auto t = Paint(64, 112, [](float u, float v) {
        float x = (u - 0.5f) * 2, y = (v - 0.5f) * 2;
        // Round the frame only: the table in the middle stays clear.
        float edge = std::max(std::abs(x), std::abs(y));
        float glow = Smooth(0.8f, 1.0f, edge) * 0.6f;
        return Color{1, 0.8f, 0.3f, glow};
    });
    return t;
}

std::shared_ptr<engine::Texture> FastForwardTexture() {
    static auto t = Paint(96, 64, [](float u, float v) {
        // Two right-pointing triangles side by side.
        auto tri = [&](float x0) {
            float x = (u - x0) / 0.42f, y = std::abs(v - 0.5f) * 2;
            return (x >= 0 && x <= 1 && y <= 1 - x) ? 1.0f : 0.0f;
        };
        float a = std::max(tri(0.08f), tri(0.5f));
        return Color{1, 1, 1, a};
    });
    return t;
}

std::shared_ptr<engine::Texture> ShadeTexture() {
    static auto t = Paint(64, 64, [](float u, float v) {
        float r = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2;
        return Color{0, 0.05f, 0.03f, 0.5f * (1 - Smooth(0.6f, 1.0f, r))};
    });
    return t;
}

std::shared_ptr<engine::Texture> RingTexture() {
    static auto t = Paint(96, 96, [](float u, float v) {
        float r = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2;
        float ring = Band(r, 0.78f, 0.95f, 0.03f);
        float fill = (1 - Smooth(0.76f, 0.8f, r)) * 0.18f;
        return Color{1, 1, 1, std::max(ring, fill)};
    });
    return t;
}

} // namespace tambrell::content::table
