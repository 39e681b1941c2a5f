#pragma once
// What frames cost in wall-clock time, for the run report and the on-screen
// frame-time overlay. Each frame records two figures:
//   work      from the start of the frame to the end of its work (input,
//             steps, updates, drawing and presenting), without the wait the
//             frame-rate policy adds before the next frame: what the frame
//             needs, so a 60 fps budget holds while the work stays under
//             16.7 ms;
//   interval  from the start of the previous frame to the start of this
//             one: what a player sees (frames a second).
// The last CAPACITY frames are kept; older ones drop out.

#include <cstddef>
#include <vector>

namespace engine {

class FrameStats {
public:
    /// About 18 minutes at 60 frames a second.
    static constexpr std::size_t CAPACITY = 1 << 16;

    struct Summary {
        std::size_t Frames = 0;
        /// Percentiles of the work, in milliseconds (nearest rank); 0 with no frames.
        double MedianMs = 0, P95Ms = 0, P99Ms = 0;
        /// Frames a second over the same frames' intervals; 0 with no frames.
        double Fps = 0;
    };

    void Record(double workSeconds, double intervalSeconds);
    /// Forgets every frame so far (a run reports the frames after its boot).
    void Reset();
    std::size_t Count() const { return _count; }

    /// Over the last `frames` frames (all kept frames when 0 or more).
    Summary Summarize(std::size_t frames = 0) const;

private:
    std::vector<float> _work, _interval;
    std::size_t _next = 0;
    std::size_t _count = 0;
};

} // namespace engine
