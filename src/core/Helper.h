#pragma once
// Shared stateless operations: hexadecimal text, the television check and the
// enumeration-keyed asset loaders (defined in core/HelperAssets.h).

#include "engine/routine/Task.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

namespace tambrell {

class MenuSelector;

struct Helper {
    Helper() = delete;

    /// Each byte as two upper-case hex digits, no separators.
    static std::string ToHexString(const std::vector<std::uint8_t>& bytes);
    /// One byte per pair of characters; a trailing odd character is ignored.
    /// Throws std::invalid_argument naming the pair that is not hexadecimal.
    static std::vector<std::uint8_t> FromHexString(std::string_view text);

    /// Whether the device is a television (the device stand-in answers).
    static bool IsAndroidTv();
    /// Whether a focus can be moved with keys: on a television, and on any
    /// device with a keyboard or a pad (every desktop). Selectors light up
    /// only then; on a touch-only phone they stay dark.
    static bool HasKeyNavigation();

    /// Links the selectors, in reading order, as a grid of `row` columns
    /// (sideways within a line, up and down between lines); links that do not
    /// apply are left as they were; empty entries are skipped. Throws
    /// std::invalid_argument when `row` is below 1. Defined in
    /// ui/HelperSelectors.cpp.
    static void SetSelectorBatch(const std::vector<MenuSelector*>& selectors, int row);

    /// Loads one U per member of enumeration T (ascending values), all started
    /// before any is awaited; the asset at position i belongs to the member at
    /// position i. A key that gives nothing leaves an empty asset in its place.
    /// Defined in core/HelperAssets.h.
    template <class T, class U>
    static engine::Task<std::pair<std::vector<T>, std::vector<std::shared_ptr<U>>>> GetObjectTypesFromEnumAsync(
        std::function<std::string(T)> strFunction);
    template <class T, class U>
    static engine::Task<std::map<T, std::shared_ptr<U>>> BuildDictionaryTypesFromEnumAsync(
        std::function<std::string(T)> strFunction);
};

} // namespace tambrell
