#pragma once
// What the audio layer was asked to do. Every request a source receives is
// written here whether or not a mixer is open, so the test harness can read
// what played (and at which volume) in runs with the dummy driver or no sound
// at all. Main thread only.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct AudioRequest {
    enum class Kind { Play, PlayOneShot, Pause, UnPause, Stop, SetVolume };

    Kind What = Kind::Play;
    /// AudioSource::Id() of the source asked; several sources may share an object.
    std::uint64_t SourceId = 0;
    /// Path of the source's object ("Manager/Audio Controller").
    std::string SourcePath;
    /// Key of the clip concerned (Play, PlayOneShot); empty when there is none.
    std::string Clip;
    /// Volume the request sounds at: the source's volume, times the scale for
    /// a one-shot; the new volume for SetVolume.
    float Volume = 0;
    bool Loop = false;
    /// Engine frame in which the request was made.
    std::uint64_t Frame = 0;
};

class AudioRecorder {
public:
    /// Oldest requests are dropped beyond this many, so a long run does not
    /// grow without end.
    static constexpr std::size_t CAPACITY = 4096;

    void Record(AudioRequest request);
    /// The requests kept, oldest first.
    std::vector<AudioRequest> Requests() const;
    std::vector<AudioRequest> Requests(AudioRequest::Kind kind) const;
    std::size_t Count() const { return _requests.size(); }
    /// Requests dropped for capacity since the last Clear.
    std::uint64_t Dropped() const { return _dropped; }
    void Clear();

    static std::string_view KindName(AudioRequest::Kind kind);

private:
    std::deque<AudioRequest> _requests;
    std::uint64_t _dropped = 0;
};

} // namespace engine
