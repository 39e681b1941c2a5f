#pragma once
// Shared stateless operations: hexadecimal text, the television check and the
// enumeration-keyed asset loaders (declared with the asset service).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tambrell {

struct Helper {
    Helper() = delete;

    /// Each byte as two upper-case hex digits, no separators.
    static std::string ToHexString(const std::vector<std::uint8_t>& bytes);
    /// One byte per pair of characters; a trailing odd character is ignored.
    /// Throws std::invalid_argument naming the pair that is not hexadecimal.
    static std::vector<std::uint8_t> FromHexString(std::string_view text);

    /// Whether the device is a television (the device stand-in answers).
    static bool IsAndroidTv();
};

} // namespace tambrell
