#include "engine/core/FrameStats.h"

#include <algorithm>
#include <cmath>

namespace engine {

void FrameStats::Record(double workSeconds, double intervalSeconds) {
    if (_work.size() < CAPACITY) {
        _work.push_back(static_cast<float>(workSeconds));
        _interval.push_back(static_cast<float>(intervalSeconds));
    } else {
        _work[_next] = static_cast<float>(workSeconds);
        _interval[_next] = static_cast<float>(intervalSeconds);
    }
    _next = (_next + 1) % CAPACITY;
    _count = std::min(_count + 1, CAPACITY);
}

void FrameStats::Reset() {
    _work.clear();
    _interval.clear();
    _next = 0;
    _count = 0;
}

FrameStats::Summary FrameStats::Summarize(std::size_t frames) const {
    Summary s;
    std::size_t n = frames == 0 ? _count : std::min(frames, _count);
    if (n == 0) return s;
    // The newest n, walking back from the slot written last.
    std::vector<float> work(n);
    double intervals = 0;
    std::size_t size = _work.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t at = (_next + size - 1 - i) % size;
        work[i] = _work[at];
        intervals += _interval[at];
    }
    std::sort(work.begin(), work.end());
    auto rank = [&](double p) {
        auto k = static_cast<std::size_t>(std::ceil(p * static_cast<double>(n)));
        return 1000.0 * work[std::clamp<std::size_t>(k, 1, n) - 1];
    };
    s.Frames = n;
    s.MedianMs = rank(0.5);
    s.P95Ms = rank(0.95);
    s.P99Ms = rank(0.99);
    s.Fps = intervals > 0 ? static_cast<double>(n) / intervals : 0;
    return s;
}

} // namespace engine
