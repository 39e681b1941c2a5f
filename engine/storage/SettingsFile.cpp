#include "engine/storage/SettingsFile.h"

#include "engine/storage/Crc32.h"

#include <fmt/format.h>


namespace engine {
namespace {

void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
}

void PutU64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
}

std::uint32_t GetU32(std::string_view in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

std::uint64_t GetU64(std::string_view in, std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

constexpr std::size_t CRC_OFFSET = 24;

SettingsFile::Decoded Fail(std::string problem) { return {std::nullopt, std::move(problem)}; }

} // namespace

std::string SettingsFile::Encode(const Entries& entries) {
    std::string body;
    for (const auto& [key, value] : entries) {
        PutU32(body, static_cast<std::uint32_t>(key.size()));
        body += key;
        PutU32(body, static_cast<std::uint32_t>(value.size()));
        body += value;
    }
    std::string out;
    out.reserve(HEADER_SIZE + body.size());
    out += MAGIC;
    PutU32(out, VERSION);
    PutU32(out, static_cast<std::uint32_t>(entries.size()));
    PutU64(out, body.size());
    PutU32(out, Crc32::Of(body, Crc32::Of(out)));
    out += body;
    return out;
}

SettingsFile::Decoded SettingsFile::Decode(std::string_view bytes) {
    if (bytes.empty()) return Fail("the file is empty");
    if (bytes.size() < HEADER_SIZE) {
        return Fail(fmt::format("the file is {} bytes, shorter than its {}-byte header", bytes.size(), HEADER_SIZE));
    }
    if (bytes.substr(0, MAGIC.size()) != MAGIC) return Fail("it does not begin like a settings file");
    const std::uint32_t version = GetU32(bytes, 8);
    const std::uint32_t count = GetU32(bytes, 12);
    const std::uint64_t bodyLength = GetU64(bytes, 16);
    const std::uint32_t storedCrc = GetU32(bytes, CRC_OFFSET);
    const std::uint64_t actualBody = bytes.size() - HEADER_SIZE;
    if (bodyLength != actualBody) {
        return Fail(fmt::format("the header announces {} bytes of entries but the file holds {}", bodyLength,
                                actualBody));
    }
    const std::string_view body = bytes.substr(HEADER_SIZE);
    const std::uint32_t crc = Crc32::Of(body, Crc32::Of(bytes.substr(0, CRC_OFFSET)));
    if (crc != storedCrc) {
        return Fail(fmt::format("its checksum does not match: stored {:08x}, computed {:08x}", storedCrc, crc));
    }
    // A good checksum over an unknown version means a newer game wrote it:
    // reading it as ours could misread every entry.
    if (version != VERSION) {
        return Fail(fmt::format("format version {} is not one this game reads (it reads {})", version, VERSION));
    }

    Entries entries;
    std::size_t at = 0;
    auto takeField = [&](std::string& out) {
        if (body.size() - at < 4) return false;
        const std::uint32_t length = GetU32(body, at);
        at += 4;
        if (body.size() - at < length) return false;
        out.assign(body.substr(at, length));
        at += length;
        return true;
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key;
        std::string value;
        if (!takeField(key) || !takeField(value)) {
            return Fail(fmt::format("entry {} of {} runs past the end of the file", i + 1, count));
        }
        if (!entries.emplace(std::move(key), std::move(value)).second) {
            return Fail(fmt::format("entry {} repeats an earlier key", i + 1));
        }
    }
    if (at != body.size()) {
        return Fail(fmt::format("{} bytes follow the last of its {} entries", body.size() - at, count));
    }
    return {std::move(entries), {}};
}

} // namespace engine
