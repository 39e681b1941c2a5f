#pragma once
// Standard Base64 with "=" padding: the storage cipher's record text and the
// content server's basic authorisation.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tambrell {

std::string Base64Encode(std::span<const std::uint8_t> bytes);
/// Strictly: no whitespace, no line breaks, padding only at the end. The
/// unused low bits of the last digit are ignored, as they carry no data.
/// Throws CipherError naming what is wrong (the length, the padding, a
/// character and its position).
std::vector<std::uint8_t> Base64Decode(std::string_view text);

} // namespace tambrell
