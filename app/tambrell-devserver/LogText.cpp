#include "app/tambrell-devserver/LogText.h"

#include <cstdio>

namespace tambrell::devserver {

std::string LogText(std::string_view text, std::size_t max) {
    std::string out;
    std::string_view shown = text.substr(0, max);
    out.reserve(shown.size() + 2);
    for (unsigned char c : shown) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c >= 0x20 && c < 0x7f) {
                out += static_cast<char>(c);
            } else {
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                out += escaped;
            }
        }
    }
    if (text.size() > max) out += "...(" + std::to_string(text.size()) + " bytes)";
    return out;
}

} // namespace tambrell::devserver
