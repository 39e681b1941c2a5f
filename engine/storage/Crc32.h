#pragma once
// CRC-32 (the common reflected 0xEDB88320 polynomial) over bytes. It guards
// stored files against truncation and damage; it is no defence against anyone
// who edits a file on purpose.

#include <cstdint>
#include <string_view>

namespace engine {

struct Crc32 {
    Crc32() = delete;

    /// Checksum of `bytes`. Pass a previous result as `crc` to continue over
    /// data that arrives in pieces: Of(b, Of(a)) == Of(a + b).
    static std::uint32_t Of(std::string_view bytes, std::uint32_t crc = 0);
};

} // namespace engine
