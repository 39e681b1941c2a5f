#pragma once
// A sound, decoded to 16-bit samples.
//
// Decoding from Ogg Vorbis runs on the asset worker thread and uses only the
// Vorbis decoder (reentrant); SDL_mixer is not safe to call from there, so the
// mixer's chunk (the samples converted to the device's format) is made on the
// main thread the first time the clip is played, and made again if the device
// is reopened with another format.

#include "engine/assets/Asset.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace engine {

class AssetStore;

class AudioClip : public Asset {
public:
    AudioClip();
    ~AudioClip() override;

    /// Interleaved samples, ChannelCount per frame.
    std::vector<std::int16_t> Samples;
    int SampleRate = 0;
    int ChannelCount = 0;
    /// Path relative to the asset folder ("sounds/ClickButton.ogg"); empty
    /// for clips made in code.
    std::string Path;

    std::size_t FrameCount() const { return ChannelCount > 0 ? Samples.size() / ChannelCount : 0; }
    /// Seconds.
    double Length() const { return SampleRate > 0 ? static_cast<double>(FrameCount()) / SampleRate : 0.0; }

    /// Decodes an Ogg Vorbis file's bytes. Throws AssetError saying what is
    /// wrong with `file` (not Ogg Vorbis, damaged, empty, unusable layout).
    static std::shared_ptr<AudioClip> Decode(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);
    /// A clip from samples made in code (tests, tones built at run time).
    static std::shared_ptr<AudioClip> FromSamples(std::string name, int sampleRate, int channelCount,
                                                  std::vector<std::int16_t> samples);
    /// Makes "sound" assets of `store` decode into AudioClip (after its
    /// catalogue is open, so clips know their path relative to its root).
    static void RegisterDecoder(AssetStore& store);

    /// The mixer's chunk for the open device, made on first use; nullptr when
    /// no mixer is open or the samples cannot be converted (logged). Main
    /// thread only.
    Mix_Chunk* Chunk();

private:
    struct DeviceChunk;
    void FreeChunk();
    std::unique_ptr<DeviceChunk> _chunk;
    bool _conversionFailed = false;
};

} // namespace engine
