#include "engine/audio/AudioClip.h"

#include "engine/assets/AssetStore.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace engine {

struct AudioClip::DeviceChunk {
    Mix_Chunk Chunk{};
    std::vector<Uint8> Pcm;
    std::uint64_t Generation = 0;
};

namespace {

/// The Vorbis decoder reads through these from the bytes in memory.
struct MemoryReader {
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t Position = 0;
};

std::size_t ReadMemory(void* out, std::size_t size, std::size_t count, void* source) {
    auto* r = static_cast<MemoryReader*>(source);
    if (size == 0) return 0;
    std::size_t items = std::min(count, (r->Size - r->Position) / size);
    std::memcpy(out, r->Data + r->Position, items * size);
    r->Position += items * size;
    return items;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* r = static_cast<MemoryReader*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(r->Position)
                                                                   : static_cast<ogg_int64_t>(r->Size);
    ogg_int64_t target = base + offset;
    if (target < 0 || target > static_cast<ogg_int64_t>(r->Size)) return -1;
    r->Position = static_cast<std::size_t>(target);
    return 0;
}

long TellMemory(void* source) { return static_cast<long>(static_cast<MemoryReader*>(source)->Position); }

const char* VorbisError(long code) {
    switch (code) {
    case OV_ENOTVORBIS: return "not Ogg Vorbis data";
    case OV_EBADHEADER: return "damaged Vorbis header";
    case OV_EVERSION: return "unsupported Vorbis version";
    case OV_EREAD: return "read error";
    case OV_EFAULT: return "decoder fault";
    case OV_HOLE: return "damaged or missing pages";
    case OV_EBADLINK: return "damaged stream link";
    case OV_EINVAL: return "invalid stream";
    default: return "undecodable data";
    }
}

/// SDL's converter supports up to eight channels.
constexpr int MAX_CHANNELS = 8;

/// The Ogg page checksum: CRC-32, polynomial 0x04C11DB7, not reflected,
/// starting from 0.
constexpr std::array<std::uint32_t, 256> OGG_CRC_TABLE = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        table[i] = r;
    }
    return table;
}();

/// The Vorbis decoder drops a page that fails its checksum without a word
/// and plays on, so a damaged or cut-off file would load as a shorter sound.
/// Walks every page first: each must be whole and match its checksum, and
/// the pages must cover the file exactly.
void CheckOggPages(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    constexpr std::size_t HEADER = 27; // up to and including the segment count
    std::size_t at = 0;
    int page = 0;
    while (at < bytes.size()) {
        const std::uint8_t* p = bytes.data() + at;
        std::size_t left = bytes.size() - at;
        if (left < HEADER || std::memcmp(p, "OggS", 4) != 0) {
            if (left < HEADER && std::memcmp(p, "OggS", std::min<std::size_t>(left, 4)) == 0)
                throw AssetError(name + ": cut off at byte " + std::to_string(at) + " (page " + std::to_string(page) + ")");
            throw AssetError(name + ": damaged at byte " + std::to_string(at) + " (page " + std::to_string(page) +
                             " has no page mark)");
        }
        std::size_t segments = p[26];
        if (left < HEADER + segments)
            throw AssetError(name + ": cut off at byte " + std::to_string(at) + " (page " + std::to_string(page) + ")");
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) body += p[HEADER + i];
        std::size_t size = HEADER + segments + body;
        if (left < size)
            throw AssetError(name + ": cut off at byte " + std::to_string(bytes.size()) + " (page " +
                             std::to_string(page) + " needs " + std::to_string(size) + " bytes)");
        std::uint32_t stored = p[22] | (p[23] << 8) | (p[24] << 16) | (static_cast<std::uint32_t>(p[25]) << 24);
        std::uint32_t crc = 0;
        for (std::size_t i = 0; i < size; ++i) {
            std::uint8_t b = (i >= 22 && i < 26) ? 0 : p[i]; // the checksum field counts as zero
            crc = (crc << 8) ^ OGG_CRC_TABLE[((crc >> 24) ^ b) & 0xFF];
        }
        if (crc != stored)
            throw AssetError(name + ": damaged at byte " + std::to_string(at) + " (page " + std::to_string(page) +
                             " fails its checksum)");
        at += size;
        ++page;
    }
}

} // namespace

AudioClip::AudioClip() = default;

AudioClip::~AudioClip() { FreeChunk(); }

std::shared_ptr<AudioClip> AudioClip::Decode(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    const std::string name = file.string();
    if (bytes.empty()) throw AssetError(name + ": the file is empty");
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0)
        throw AssetError(name + ": not an Ogg Vorbis file");
    CheckOggPages(name, bytes);

    MemoryReader reader{bytes.data(), bytes.size()};
    OggVorbis_File vf;
    ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
    if (int rc = ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks); rc < 0)
        throw AssetError(name + ": " + VorbisError(rc));
    struct Closer {
        OggVorbis_File* F;
        ~Closer() { ov_clear(F); }
    } closer{&vf};

    vorbis_info* info = ov_info(&vf, -1);
    if (!info || info->channels < 1 || info->channels > MAX_CHANNELS || info->rate <= 0)
        throw AssetError(name + ": unusable layout (" + std::to_string(info ? info->channels : 0) + " channels at " +
                         std::to_string(info ? info->rate : 0) + " Hz)");

    auto clip = std::make_shared<AudioClip>();
    clip->SampleRate = static_cast<int>(info->rate);
    clip->ChannelCount = info->channels;
    if (ogg_int64_t total = ov_pcm_total(&vf, -1); total > 0)
        clip->Samples.reserve(static_cast<std::size_t>(total) * info->channels);

    alignas(std::int16_t) char buffer[16384];
    int section = 0;
    while (true) {
        long got = ov_read(&vf, buffer, sizeof buffer, SDL_BYTEORDER == SDL_BIG_ENDIAN, 2, 1, &section);
        if (got == 0) break;
        if (got < 0)
            throw AssetError(name + ": " + VorbisError(got) + " after " +
                             std::to_string(clip->Samples.size() / clip->ChannelCount) + " frames");
        if (ov_info(&vf, section)->channels != clip->ChannelCount)
            throw AssetError(name + ": the channel count changes inside the stream");
        auto* samples = reinterpret_cast<const std::int16_t*>(buffer);
        clip->Samples.insert(clip->Samples.end(), samples, samples + got / 2);
    }
    if (clip->Samples.empty()) throw AssetError(name + ": holds no sound");
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, int sampleRate, int channelCount,
                                                  std::vector<std::int16_t> samples) {
    if (sampleRate <= 0 || channelCount < 1 || channelCount > MAX_CHANNELS)
        throw std::invalid_argument("clip '" + name + "': unusable layout");
    auto clip = std::make_shared<AudioClip>();
    clip->Key = std::move(name);
    clip->Type = "sound";
    clip->SampleRate = sampleRate;
    clip->ChannelCount = channelCount;
    clip->Samples = std::move(samples);
    clip->Samples.resize(clip->Samples.size() - clip->Samples.size() % channelCount);
    return clip;
}

void AudioClip::RegisterDecoder(AssetStore& store) {
    // The store fills in Key and Type; the path relative to the asset folder
    // is ours to keep, for messages.
    std::filesystem::path root = store.Root();
    store.RegisterDecoder("sound", [root](const std::string&, const std::filesystem::path& file,
                                          std::vector<std::uint8_t> bytes) -> std::shared_ptr<Asset> {
        auto clip = Decode(file, bytes);
        clip->Path = root.empty() ? file.string() : file.lexically_relative(root).string();
        return clip;
    });
}

void AudioClip::FreeChunk() {
    if (!_chunk) return;
    AudioDevice* device = AudioDevice::Current();
    if (device && device->Generation() == _chunk->Generation) device->HaltChunk(&_chunk->Chunk);
    _chunk.reset();
}

Mix_Chunk* AudioClip::Chunk() {
    AudioDevice* device = AudioDevice::Current();
    if (!device || !device->HasMixer()) return nullptr;
    if (_chunk && _chunk->Generation == device->Generation()) return &_chunk->Chunk;
    FreeChunk();
    if (_conversionFailed || Samples.empty()) return nullptr;

    SDL_AudioCVT cvt;
    int rc = SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(ChannelCount), SampleRate, device->Format(),
                               static_cast<Uint8>(device->OutputChannels()), device->Frequency());
    if (rc < 0) {
        Log::Error("sound '{}' cannot be converted for the audio device: {}", Key, SDL_GetError());
        _conversionFailed = true;
        return nullptr;
    }
    auto chunk = std::make_unique<DeviceChunk>();
    const std::size_t bytes = Samples.size() * sizeof(std::int16_t);
    chunk->Pcm.resize(bytes * std::max(1, cvt.len_mult));
    std::memcpy(chunk->Pcm.data(), Samples.data(), bytes);
    if (rc == 1) {
        cvt.buf = chunk->Pcm.data();
        cvt.len = static_cast<int>(bytes);
        if (SDL_ConvertAudio(&cvt) != 0) {
            Log::Error("sound '{}' cannot be converted for the audio device: {}", Key, SDL_GetError());
            _conversionFailed = true;
            return nullptr;
        }
        chunk->Pcm.resize(static_cast<std::size_t>(cvt.len_cvt));
    }
    chunk->Chunk.allocated = 0; // the samples belong to us, not to the mixer
    chunk->Chunk.abuf = chunk->Pcm.data();
    chunk->Chunk.alen = static_cast<Uint32>(chunk->Pcm.size());
    chunk->Chunk.volume = MIX_MAX_VOLUME;
    chunk->Generation = device->Generation();
    _chunk = std::move(chunk);
    return &_chunk->Chunk;
}

} // namespace engine
