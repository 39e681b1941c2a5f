#include "engine/audio/AudioRecorder.h"

namespace engine {

void AudioRecorder::Record(AudioRequest request) {
    if (_requests.size() >= CAPACITY) {
        _requests.pop_front();
        ++_dropped;
    }
    _requests.push_back(std::move(request));
}

std::vector<AudioRequest> AudioRecorder::Requests() const { return {_requests.begin(), _requests.end()}; }

std::vector<AudioRequest> AudioRecorder::Requests(AudioRequest::Kind kind) const {
    std::vector<AudioRequest> out;
    for (const auto& r : _requests)
        if (r.What == kind) out.push_back(r);
    return out;
}

void AudioRecorder::Clear() {
    _requests.clear();
    _dropped = 0;
}

std::string_view AudioRecorder::KindName(AudioRequest::Kind kind) {
    switch (kind) {
    case AudioRequest::Kind::Play: return "Play";
    case AudioRequest::Kind::PlayOneShot: return "PlayOneShot";
    case AudioRequest::Kind::Pause: return "Pause";
    case AudioRequest::Kind::UnPause: return "UnPause";
    case AudioRequest::Kind::Stop: return "Stop";
    case AudioRequest::Kind::SetVolume: return "SetVolume";
    }
    return "?";
}

} // namespace engine
