#include "engine/core/JsonText.h"

#include <cstdio>
#include <vector>

namespace engine {
namespace {

/// The library's message without its "[json.exception...]" tag and without the
/// text it had read (which may be a server's reply or a player's secret),
/// reduced to printable ASCII and cut to one short line.
std::string CleanMessage(std::string message) {
    if (message.starts_with("[json.exception.")) {
        auto close = message.find("] ");
        if (close != std::string::npos) message.erase(0, close + 2);
    }
    if (auto read = message.find("; last read: '"); read != std::string::npos) {
        auto end = message.find("'; ", read + 14);
        message.erase(read, end == std::string::npos ? std::string::npos : end + 1 - read);
    }
    constexpr std::size_t LIMIT = 160;
    std::string out;
    for (unsigned char c : message) {
        if (out.size() >= LIMIT) {
            out += "...";
            break;
        }
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

/// Where the parser is, kept from the parser's events: one frame per open
/// object or array.
class PathTracker {
public:
    void Open(bool isArray) {
        _frames.push_back(Frame{isArray, {}, 0});
        if (static_cast<int>(_frames.size()) > JSON_MAX_DEPTH)
            throw JsonTextError(Where(), "nested deeper than " + std::to_string(JSON_MAX_DEPTH) + " levels");
    }
    void Close() {
        if (!_frames.empty()) _frames.pop_back();
        ElementDone();
    }
    void Key(const std::string& key) {
        if (!_frames.empty()) _frames.back().Key = key;
    }
    void ElementDone() {
        if (_frames.empty()) return;
        auto& f = _frames.back();
        if (f.IsArray) ++f.Count;
        else f.Key.clear(); // the next failure is not in the member just read
    }

    std::string Where() const {
        std::string out;
        for (auto& f : _frames) {
            if (f.IsArray) {
                out += "[" + std::to_string(f.Count) + "]";
            } else if (!f.Key.empty()) {
                if (!out.empty()) out += '.';
                out += f.Key;
            }
        }
        constexpr std::size_t LIMIT = 120;
        if (out.size() > LIMIT) out = out.substr(0, LIMIT) + "...";
        return out;
    }

private:
    struct Frame {
        bool IsArray;
        std::string Key;
        std::size_t Count;
    };
    std::vector<Frame> _frames;
};

template <class J> J Parse(std::string_view text) {
    PathTracker path;
    using Event = nlohmann::json::parse_event_t;
    typename J::parser_callback_t track = [&path](int, Event event, J& parsed) {
        switch (event) {
        case Event::object_start: path.Open(false); break;
        case Event::array_start: path.Open(true); break;
        case Event::object_end:
        case Event::array_end: path.Close(); break;
        case Event::key: path.Key(parsed.template get_ref<const std::string&>()); break;
        case Event::value: path.ElementDone(); break;
        }
        return true;
    };
    try {
        return J::parse(text.begin(), text.end(), track);
    } catch (const nlohmann::json::exception& e) {
        throw JsonTextError(path.Where(), CleanMessage(e.what()));
    } catch (const std::length_error&) {
        throw JsonTextError(path.Where(), "too large to hold");
    }
}

} // namespace

JsonTextError::JsonTextError(std::string where, std::string problem)
    : std::runtime_error(where.empty() ? problem : "member \"" + where + "\": " + problem), _where(std::move(where)),
      _problem(std::move(problem)) {}

nlohmann::json ParseJsonText(std::string_view text) { return Parse<nlohmann::json>(text); }
nlohmann::ordered_json ParseOrderedJsonText(std::string_view text) { return Parse<nlohmann::ordered_json>(text); }

} // namespace engine
