// Hexadecimal text for the request cipher's key, vector and cipher text.

#include "core/Helper.h"

#include <stdexcept>
#include <string>

namespace tambrell {

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

/// Value of one hexadecimal digit (either case), or -1.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string Helper::ToHexString(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    text.resize(bytes.size() * 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[2 * i] = HEX_DIGITS[bytes[i] >> 4];
        text[2 * i + 1] = HEX_DIGITS[bytes[i] & 0x0F];
    }
    return text;
}

std::vector<std::uint8_t> Helper::FromHexString(std::string_view text) {
    // A trailing odd character is dropped, not rejected: callers hand over
    // whole fields and the byte count is defined as length / 2.
    std::vector<std::uint8_t> bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = DigitValue(text[2 * i]);
        const int low = DigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            throw std::invalid_argument("FromHexString: \"" + std::string(text.substr(2 * i, 2)) +
                                        "\" at position " + std::to_string(2 * i) +
                                        " is not a hexadecimal pair");
        }
        bytes[i] = static_cast<std::uint8_t>((high << 4) | low);
    }
    return bytes;
}

} // namespace tambrell
