/*
 * Reads a stage range by splitting the text at its first dash and parsing each side as a whole
 * number; a side that is empty or has trailing characters makes the whole text invalid.
 */
#include "app/tambrell-sim/SimOptions.h"

#include <charconv>

namespace tambrell::sim {
namespace {

std::optional<int> Number(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

} // namespace

std::optional<std::pair<int, int>> ParseStageRange(std::string_view text) {
    auto dash = text.find('-');
    auto first = Number(text.substr(0, dash));
    // Without a dash the one number is both ends: "4" gives 4 to 4, "3-7" gives 3 to 7, and "7-3"
    // is refused below.
    auto last = dash == std::string_view::npos ? first : Number(text.substr(dash + 1));
    if (!first || !last || *first < 1 || *last < *first) return std::nullopt;
    return std::pair{*first, *last};
}

} // namespace tambrell::sim
