// The request log keeps the newest requests within its capacity.
#include "engine/audio/AudioRecorder.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(AudioRecorder, DropsTheOldestBeyondCapacity) {
    AudioRecorder recorder;
    for (std::uint64_t i = 0; i < AudioRecorder::CAPACITY + 10; ++i)
        recorder.Record({i % 2 ? AudioRequest::Kind::Stop : AudioRequest::Kind::Play, 1, "o", "", 1, false, i});
    EXPECT_EQ(recorder.Count(), AudioRecorder::CAPACITY);
    EXPECT_EQ(recorder.Dropped(), 10u);
    EXPECT_EQ(recorder.Requests().front().Frame, 10u);
    EXPECT_EQ(recorder.Requests(AudioRequest::Kind::Stop).size(), AudioRecorder::CAPACITY / 2);
    recorder.Clear();
    EXPECT_EQ(recorder.Count(), 0u);
    EXPECT_EQ(recorder.Dropped(), 0u);
}
