#pragma once
// The on-disk form of the stored settings: one self-checking blob.
//
// Layout, all integers little-endian:
//   offset  0  8 bytes  magic "TBSETTNG"
//   offset  8  u32      format version (VERSION)
//   offset 12  u32      number of entries
//   offset 16  u64      body length in bytes
//   offset 24  u32      CRC-32 of bytes 0..23 followed by the body
//   offset 28  body     per entry: u32 key length, key bytes,
//                                  u32 value length, value bytes
// Keys and values are raw bytes (length-prefixed, never escaped), entries are
// in key order so that equal contents give equal files. The checksum covers
// the header too, so a flipped bit anywhere is caught; the stated body length
// must match the file exactly, so truncation and trailing junk are caught
// even before the checksum is computed.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct SettingsFile {
    SettingsFile() = delete;

    using Entries = std::map<std::string, std::string, std::less<>>;

    static constexpr std::string_view MAGIC = "TBSETTNG";
    static constexpr std::uint32_t VERSION = 1;
    static constexpr std::size_t HEADER_SIZE = 28;

    struct Decoded {
        std::optional<Entries> Value; ///< set when the bytes were a good file
        std::string Problem;          ///< otherwise what is wrong, for the log
    };

    static std::string Encode(const Entries& entries);
    static Decoded Decode(std::string_view bytes);
};

} // namespace engine
