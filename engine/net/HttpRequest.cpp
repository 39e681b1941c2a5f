#include "engine/net/HttpRequest.h"

#include <algorithm>
#include <cctype>

namespace engine {

const std::string* HttpRequest::FindHeader(std::string_view name) const {
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    for (const auto& h : Headers)
        if (same(h.Name, name)) return &h.Value;
    return nullptr;
}

} // namespace engine
