// A game pad plugged in while the game runs (SDL's virtual joystick, seen by
// the window as a game controller): its buttons, d-pad and stick play the
// same path a keyboard does, from the first-start question and the tutorial
// cards to quitting.
#include "app/lib/GameRun.h"
#include "engine/core/Engine.h"
#include "popups/PopupBase.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "screens/GameScreen.h"
#include "tutorial/TutorialPictures.h"
#include "tutorial/TutorialUI.h"
#include "WindowFixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <unistd.h>

namespace {

class GamePadTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_test::UseOffscreenDriverWithoutDisplay();
        // SDL drops pad input while no window has the focus, and an
        // offscreen window never gets it.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        dir = std::filesystem::temp_directory_path() / ("tambrell-pad-" + std::to_string(::getpid()));
        tambrell::RunOptions options;
        options.DataDir = (dir / "data").string();
        options.Seed = 5;
        run = std::make_unique<tambrell::GameRun>(options);
        try {
            run->Start();
        } catch (const tambrell::StartupError& e) {
            GTEST_SKIP() << "no window: " << e.what();
        }
        run->Engine().SetVSyncCount(0);
        // Plugged in after the window is up: the hot-plug path.
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(index, 0) << SDL_GetError();
        pad = SDL_JoystickOpen(index);
        ASSERT_NE(pad, nullptr) << SDL_GetError();
        ASSERT_TRUE(SDL_IsGameController(index)) << "the virtual pad has no controller mapping";
    }

    void TearDown() override {
        if (pad) {
            SDL_JoystickClose(pad);
            SDL_JoystickDetachVirtual(0);
        }
        run.reset();
        std::filesystem::remove_all(dir);
    }

    bool Until(const std::function<bool()>& done, double seconds) {
        double end = run->Engine().GetTime().UnscaledTime() + seconds;
        while (!done() && !run->Finished() && run->Engine().GetTime().UnscaledTime() < end) run->Frame();
        return done();
    }
    void Frames(int n) {
        for (int i = 0; i < n && !run->Finished(); ++i) run->Frame();
    }
    void Button(SDL_GameControllerButton button) {
        SDL_JoystickSetVirtualButton(pad, button, SDL_PRESSED);
        Frames(2);
        SDL_JoystickSetVirtualButton(pad, button, SDL_RELEASED);
        Frames(2);
    }
    void Stick(SDL_GameControllerAxis axis, Sint16 value) {
        SDL_JoystickSetVirtualAxis(pad, axis, value);
        Frames(2);
        SDL_JoystickSetVirtualAxis(pad, axis, 0);
        Frames(2);
    }
    std::string Screen() const {
        auto* screen = tambrell::GameScreen::Current();
        return screen ? screen->ScreenState() : "";
    }
    static bool Quiet() { return tambrell::PopupBase::PopupStack().empty() && !tambrell::PopupBase::AlredyTriggerClose(); }
    static bool Open(std::size_t n) {
        return tambrell::PopupBase::PopupStack().size() == n && !tambrell::PopupBase::AlredyTriggerClose();
    }

    std::filesystem::path dir;
    std::unique_ptr<tambrell::GameRun> run;
    SDL_Joystick* pad = nullptr;
};

} // namespace

TEST_F(GamePadTest, ButtonsDPadAndStickPlayPauseLeaveAndQuit) {
    // First start: the data question; the pad's A answers where the focus is.
    ASSERT_TRUE(Until([&] { return Screen() == "menu" || Open(1); }, 30));
    while (Screen() != "menu" && !run->Finished()) {
        ASSERT_TRUE(Until([&] { return Open(1) || (Screen() == "tutorial" && Quiet()); }, 5))
            << "a question or the tutorial should be waiting";
        if (Screen() == "tutorial") {
            // In a window every card has its picture drawn from the table:
            // not one flat colour.
            auto* cards = tambrell::GameScreen::Current()->TutorialUI->GetComponent<tambrell::TutorialUI>();
            ASSERT_EQ(cards->Pictures->Rendered(), 5);
            for (auto& shot : cards->Pictures->Shots) {
                auto& sprite = shot.Target->Sprite;
                ASSERT_TRUE(sprite);
                std::set<int> shades;
                for (int y = 0; y < sprite->Height(); y += 16)
                    for (int x = 0; x < sprite->Width(); x += 16) shades.insert(sprite->At(x, y)[1] / 16);
                EXPECT_GE(shades.size(), 4u) << "a card's picture is nearly flat";
            }
            // The first start's cards: the d-pad to the last one, A on its close control.
            Frames(10);
            for (int i = 0; i < 4; ++i) {
                Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
                Frames(30);
            }
            Button(SDL_CONTROLLER_BUTTON_A);
            ASSERT_TRUE(Until([&] { return Screen() == "menu"; }, 5)) << "A closes the cards on the last one";
            break;
        }
        Frames(10);
        Button(SDL_CONTROLLER_BUTTON_A);
        ASSERT_TRUE(Until([&] { return Quiet(); }, 5));
        Frames(5);
    }
    ASSERT_TRUE(Until([&] { return Screen() == "menu"; }, 10));
    Frames(15); // the menu's first focus

    Button(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(Until([&] { return Screen() == "playing"; }, 5)) << "A presses Play";
    Frames(60); // the camera reaches the table, the HUD shows
    Button(SDL_CONTROLLER_BUTTON_B);
    ASSERT_TRUE(Until([&] { return Screen() == "paused" && Open(1); }, 5)) << "B pauses";
    Frames(10);
    Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    Button(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(Until([&] { return Open(2); }, 5)) << "the d-pad and A reach the pause menu's leave button";
    Frames(10);
    Stick(SDL_CONTROLLER_AXIS_LEFTX, -32767);
    Button(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(Until([&] { return Screen() == "menu" && Quiet(); }, 5)) << "the stick reaches Yes";
    Frames(60);
    Button(SDL_CONTROLLER_BUTTON_B);
    ASSERT_TRUE(Until([&] { return Open(1); }, 5)) << "B on the menu asks before quitting";
    Frames(10);
    Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    Button(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(Until([&] { return run->Finished(); }, 5)) << "Yes quits";
}
