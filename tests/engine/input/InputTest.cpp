// Input state per frame: presses and releases between frames, and touch 0
// following the pointer through its phases.
#include "engine/input/Input.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(InputTest, KeysPressedAndReleasedBetweenFramesAreNotLost) {
    Input in;
    in.KeyDown(Key::Escape);
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyDown(Key::Escape));
    EXPECT_TRUE(in.GetKey(Key::Escape));
    in.BeginFrame();
    EXPECT_FALSE(in.GetKeyDown(Key::Escape)); // only in the frame it went down
    EXPECT_TRUE(in.GetKey(Key::Escape));
    in.KeyUp(Key::Escape);
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyUp(Key::Escape));
    EXPECT_FALSE(in.GetKey(Key::Escape));

    // A tap within one frame: down and up both seen, not held afterwards.
    in.KeyDown(Key::K);
    in.KeyUp(Key::K);
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyDown(Key::K));
    EXPECT_TRUE(in.GetKeyUp(Key::K));
    in.BeginFrame();
    EXPECT_FALSE(in.GetKey(Key::K));

    // Released and pressed again between two frames while held: seen as a
    // new press, and still held.
    in.KeyDown(Key::Return);
    in.BeginFrame();
    in.KeyUp(Key::Return);
    in.KeyDown(Key::Return);
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyDown(Key::Return));
    EXPECT_TRUE(in.GetKeyUp(Key::Return));
    EXPECT_TRUE(in.GetKey(Key::Return));
    EXPECT_EQ(KeyFromName("PadConfirm"), Key::PadConfirm);
    EXPECT_EQ(KeyFromName("nope"), Key::None);
}

TEST(InputTest, TouchZeroFollowsThePointerThroughItsPhases) {
    Input in;
    in.PointerDown({10, 20});
    in.BeginFrame();
    ASSERT_EQ(in.TouchCount(), 1u);
    EXPECT_EQ(in.GetTouch(0).Phase, TouchPhase::Began);
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    in.BeginFrame();
    EXPECT_EQ(in.GetTouch(0).Phase, TouchPhase::Stationary);
    in.PointerMove({15, 20});
    in.BeginFrame();
    EXPECT_EQ(in.GetTouch(0).Phase, TouchPhase::Moved);
    EXPECT_EQ(in.GetTouch(0).DeltaPosition, Vec2(5, 0));
    EXPECT_EQ(in.GetTouch(0).PressPosition, Vec2(10, 20)) << "the press point stays through the drag";
    in.PointerUp({15, 22});
    in.BeginFrame();
    EXPECT_EQ(in.GetTouch(0).Phase, TouchPhase::Ended);
    EXPECT_EQ(in.GetTouch(0).PressPosition, Vec2(10, 20));
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    in.BeginFrame();
    EXPECT_EQ(in.TouchCount(), 0u);
    EXPECT_FALSE(in.GetMouseButton(0));

    // A fast drag: the press and the first moves arrive before one frame.
    in.PointerDown({100, 200});
    in.PointerMove({160, 200});
    in.PointerMove({240, 210});
    in.BeginFrame();
    ASSERT_EQ(in.TouchCount(), 1u);
    EXPECT_EQ(in.GetTouch(0).Phase, TouchPhase::Began);
    EXPECT_EQ(in.GetTouch(0).Position, Vec2(240, 210));
    EXPECT_EQ(in.GetTouch(0).PressPosition, Vec2(100, 200));
}

TEST(InputTest, ArrowKeysDriveTheAxesOverThePad) {
    Input in;
    in.SetAxis(0, 0.4f);
    in.BeginFrame();
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 0.4f);
    in.KeyDown(Key::Left);
    in.BeginFrame();
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), -1.0f);
    EXPECT_FLOAT_EQ(in.GetAxis("Nothing"), 0.0f);
}

// The key map: physical keys read as the logical keys they stand for.
TEST(InputTest, TheKeyMapRoutesPhysicalKeysAndALogicalKeyIsHeldUntilItsLastKeyIsUp) {
    Input in;
    // By default a key is itself and the d-pad is the arrows.
    in.KeyDown(Key::PadLeft);
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyDown(Key::Left));
    EXPECT_FALSE(in.GetKeyDown(Key::PadLeft));
    EXPECT_TRUE(in.GetPhysicalKeyDown(Key::PadLeft));
    in.KeyUp(Key::PadLeft);
    in.BeginFrame();

    KeyMap map;
    map.Route(Key::Return, {});                  // bound away: does nothing
    map.Route(Key::Space, {Key::Return, Key::Action1});
    map.Add(Key::K, Key::Return);                // K stays K and is also Return
    in.SetKeyMap(map);
    in.KeyDown(Key::Return);
    in.BeginFrame();
    EXPECT_FALSE(in.GetKeyDown(Key::Return));
    EXPECT_TRUE(in.GetPhysicalKeyDown(Key::Return));
    EXPECT_EQ(in.FirstPhysicalKeyDown(), Key::Return);
    in.KeyUp(Key::Return);
    in.KeyDown(Key::Space);
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyDown(Key::Return));
    EXPECT_TRUE(in.GetKeyDown(Key::Action1));
    EXPECT_FALSE(in.GetKeyDown(Key::Space));

    // Space and K both stand for Return: letting one go keeps it held.
    in.KeyDown(Key::K);
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyDown(Key::K));
    EXPECT_FALSE(in.GetKeyDown(Key::Return)); // already held through Space
    in.KeyUp(Key::Space);
    in.BeginFrame();
    EXPECT_TRUE(in.GetKey(Key::Return));
    EXPECT_FALSE(in.GetKeyUp(Key::Return));
    in.KeyUp(Key::K);
    in.BeginFrame();
    EXPECT_FALSE(in.GetKey(Key::Return));
    EXPECT_TRUE(in.GetKeyUp(Key::Return));
}

TEST(InputTest, WhileCapturingNoLogicalKeyActsButThePhysicalKeyIsSeen) {
    Input in;
    in.SetCapturing(true);
    in.KeyDown(Key::Escape);
    in.BeginFrame();
    EXPECT_FALSE(in.GetKeyDown(Key::Escape));
    EXPECT_FALSE(in.AnyKeyDown());
    EXPECT_EQ(in.FirstPhysicalKeyDown(), Key::Escape);
    // Capture over with the key still held: held, but no new press.
    in.SetCapturing(false);
    in.BeginFrame();
    EXPECT_TRUE(in.GetKey(Key::Escape));
    EXPECT_FALSE(in.GetKeyDown(Key::Escape));
}
