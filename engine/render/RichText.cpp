#include "engine/render/RichText.h"

#include <cctype>

namespace engine {
namespace {

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// "#RRGGBB" or "#RRGGBBAA", optionally in quotes.
std::optional<Color> ParseColor(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    if (v.empty() || v.front() != '#') return std::nullopt;
    v.remove_prefix(1);
    if (v.size() != 6 && v.size() != 8) return std::nullopt;
    float channel[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < v.size(); i += 2) {
        int hi = HexDigit(v[i]), lo = HexDigit(v[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        channel[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color{channel[0], channel[1], channel[2], channel[3]};
}

/// `"id"`, `'id'` or a bare id.
std::optional<std::string> ParseLinkId(std::string_view v) {
    if (!v.empty() && (v.front() == '"' || v.front() == '\'')) {
        if (v.size() < 2 || v.back() != v.front()) return std::nullopt;
        v = v.substr(1, v.size() - 2);
        if (v.find(v.front() == '"' ? '"' : '\'') != std::string_view::npos) return std::nullopt;
    } else if (v.find_first_of("\"' ") != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(v);
}

} // namespace

RichText RichText::Parse(std::string_view s) {
    RichText r;
    r.Visible.reserve(s.size());
    std::vector<Color> colors;     // open colour tags, innermost last
    std::vector<std::size_t> open; // indices into r.Links of open links

    auto startRun = [&] {
        ColorRun run;
        run.Begin = r.Visible.size();
        run.Tagged = !colors.empty();
        if (run.Tagged) run.Value = colors.back();
        if (r.Colors.empty()) {
            if (run.Begin > 0) r.Colors.push_back(ColorRun{});
        } else if (r.Colors.back().Begin == run.Begin) {
            r.Colors.pop_back(); // nothing visible in the run it replaces
        }
        r.Colors.push_back(run);
    };

    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t lt = s.find('<', i);
        if (lt == std::string_view::npos) {
            r.Visible.append(s.substr(i));
            break;
        }
        r.Visible.append(s.substr(i, lt - i));
        std::size_t gt = s.find('>', lt + 1);
        std::string_view tag = gt == std::string_view::npos ? std::string_view{} : s.substr(lt + 1, gt - lt - 1);
        bool taken = false;
        if (gt != std::string_view::npos && tag.find('<') == std::string_view::npos) {
            if (StartsWithNoCase(tag, "color=")) {
                if (auto c = ParseColor(tag.substr(6))) {
                    colors.push_back(*c);
                    startRun();
                    taken = true;
                }
            } else if (tag.size() == 6 && StartsWithNoCase(tag, "/color")) {
                if (!colors.empty()) {
                    colors.pop_back();
                    startRun();
                    taken = true;
                }
            } else if (StartsWithNoCase(tag, "link=")) {
                if (auto id = ParseLinkId(tag.substr(5))) {
                    open.push_back(r.Links.size());
                    r.Links.push_back(Link{r.Visible.size(), std::string::npos, std::move(*id)});
                    taken = true;
                }
            } else if (tag.size() == 5 && StartsWithNoCase(tag, "/link")) {
                if (!open.empty()) {
                    r.Links[open.back()].End = r.Visible.size();
                    open.pop_back();
                    taken = true;
                }
            }
        }
        if (taken) {
            i = gt + 1;
        } else {
            r.Visible.push_back('<');
            i = lt + 1;
        }
    }
    for (std::size_t k : open) r.Links[k].End = r.Visible.size();
    return r;
}

const RichText::Link* RichText::LinkAt(std::size_t index) const {
    const Link* best = nullptr;
    for (const auto& l : Links)
        if (index >= l.Begin && index < l.End && (!best || l.End - l.Begin <= best->End - best->Begin)) best = &l;
    return best;
}

const RichText::ColorRun* RichText::ColorAt(std::size_t index) const {
    const ColorRun* run = nullptr;
    for (const auto& c : Colors) {
        if (c.Begin > index) break;
        run = &c;
    }
    return run;
}

} // namespace engine
