// A pinch made of real SDL finger events, through SDL's event queue and the SDL backend's input
// (the desktop's mouse cannot show it: its made-up pinch ends both fingers together). SDL gets a
// touchscreen of its own for the test: the mouse-to-touch switch registers one.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/backend/sdl/sdl_input.h"
#include "tests/game/play/play_fixture.h"

namespace {

class TouchscreenPinchTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // Registers the touch device SDL_MOUSE_TOUCHID; it stays when the switch goes off again.
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "1");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        ASSERT_EQ(SDL_GetTouchDeviceType(SDL_MOUSE_TOUCHID), SDL_TOUCH_DEVICE_DIRECT);
        // A screen the size of the design frame: one pixel is one point.
        input_.setWindowSize(static_cast<int>(W()), static_cast<int>(H()), W());
    }
    void TearDown() override {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        PlayTest::TearDown();
    }

    // One finger event at a window point (design points, y up), through SDL's queue, then a frame.
    void finger(Uint32 type, SDL_FingerID id, eng::Vec2 p) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = SDL_MOUSE_TOUCHID;
        e.tfinger.fingerId = id;
        e.tfinger.x = p.x / W();
        e.tfinger.y = (H() - p.y) / H();
        e.tfinger.pressure = 1.0f;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        SDL_Event got;
        while (SDL_PollEvent(&got)) input_.handle(got);
        driver.frames(1);
    }

    eng::SdlInput input_;
};

TEST_F(TouchscreenPinchTest, NoFingerOfAPinchIsJudgedWhicheverLiftsFirst) {
    // SDL finger ids are the device's own, not 0 and 1.
    constexpr SDL_FingerID kStill = 41, kMoving = 42;
    for (bool stillLiftsFirst : {true, false}) {
        SCOPED_TRACE(stillLiftsFirst ? "still finger lifts first" : "moving finger lifts first");
        Spot_Diff* scene = openLevel(1);
        // Resting on object 4: a judged lift would find it.
        const eng::Vec2 still = drawnAt(4);
        eng::Vec2 moving = still - eng::Vec2(40, 0);
        finger(SDL_FINGERDOWN, kStill, still);
        finger(SDL_FINGERDOWN, kMoving, moving);
        for (int step = 0; step < 6; ++step) {
            moving -= eng::Vec2(10, 0);
            finger(SDL_FINGERMOTION, kMoving, moving);
        }
        ASSERT_TRUE(scene->pinching());
        if (stillLiftsFirst) {
            finger(SDL_FINGERUP, kStill, still);
            finger(SDL_FINGERUP, kMoving, moving);
        } else {
            finger(SDL_FINGERUP, kMoving, moving);
            finger(SDL_FINGERUP, kStill, still);
        }
        EXPECT_EQ(scene->foundObjects(), 0);
        EXPECT_EQ(lives(), 5);
        EXPECT_EQ(input_.fingersDown(), 0u);
        // A plain touch afterwards is a tap again.
        finger(SDL_FINGERDOWN, kStill, still);
        finger(SDL_FINGERUP, kStill, still);
        EXPECT_EQ(scene->foundObjects(), 1);
    }
}

}  // namespace
