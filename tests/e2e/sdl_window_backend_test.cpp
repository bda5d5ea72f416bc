// The SDL window backend under SDL's dummy video driver, fed with synthetic SDL events: what a
// click, the wheel, a right-button drag, the back key and minimising become in the engine.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/sdl_input.h"
#include "engine/backend/sdl/sdl_renderer.h"
#include "engine/backend/sdl/sdl_window_backend.h"
#include "engine/core/application.h"
#include "engine/core/director.h"
#include "engine/core/event_listener.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/scene/layer.h"

namespace {

using eng::Director;
using eng::Vec2;

// One recorded callback. The touches are held by value, so the positions in an event can still be
// compared after later events have moved the same fingers.
struct TouchEvent {
    std::string phase;  // "began", "moved", "ended", "cancelled"
    std::vector<eng::Touch> touches;
};

// A scene that records what its listeners see.
struct Probe {
    std::vector<TouchEvent> single;  // the one-by-one listener, one touch per event
    std::vector<TouchEvent> multi;   // the all-at-once listener
    std::vector<eng::KeyCode> keysReleased;
    int backgrounds = 0, foregrounds = 0;
};

// Records into the Probe every callback its three listeners get. All of them sit on one layer, so
// a single gesture can show up in both the one-by-one and the all-at-once lists, and each test
// reads the list that suits it.
class ProbeApp : public eng::Application {
public:
    // Keeps only a reference, so the Probe has to outlive the app; the fixture ensures that by
    // declaring probe_ ahead of app_.
    explicit ProbeApp(Probe& probe) : probe_(probe) {}
    bool onLaunchFinished() override {
        Director& d = Director::get();
        d.setSurface(d.createSurface("Plumbrook"));
        // With FixedWidth the 768 is kept and the height follows the window, so the 1024 here is
        // not what a test sees in a 540 x 960 window: there the visible height is about 1366.
        d.setDesignResolution({768, 1024}, eng::FitPolicy::FixedWidth);
        auto scene = eng::Scene::create();
        auto layer = eng::Layer::create();
        auto single = eng::TouchOneByOneListener::create();
        single->onBegan = [this](eng::Touch& t) {
            // Returning true takes the touch on. The click tests count on the ended event that
            // follows each began.
            probe_.single.push_back({"began", {t}});
            return true;
        };
        single->onMoved = [this](eng::Touch& t) { probe_.single.push_back({"moved", {t}}); };
        single->onEnded = [this](eng::Touch& t) { probe_.single.push_back({"ended", {t}}); };
        single->onCancelled = [this](eng::Touch& t) {
            probe_.single.push_back({"cancelled", {t}});
        };
        layer->addEventListener(std::move(single));
        auto multi = eng::TouchAllAtOnceListener::create();
        // Builds one callback per phase. The inner lambda captures the phase pointer by value,
        // which outlasts this function because the callers pass string literals; a pointer to a
        // local buffer would dangle by the time an event arrives.
        auto record = [this](const char* phase) {
            return [this, phase](const std::vector<eng::Touch*>& ts) {
                TouchEvent e{phase, {}};
                // Copies each touch out of the engine's pointers, fixing its location as of this
                // event. The pinch tests compare the distance in one event with that in the next,
                // which stored pointers could not give.
                for (const eng::Touch* t : ts) e.touches.push_back(*t);
                probe_.multi.push_back(e);
            };
        };
        multi->onBegan = record("began");
        multi->onMoved = record("moved");
        multi->onEnded = record("ended");
        multi->onCancelled = record("cancelled");
        layer->addEventListener(std::move(multi));
        auto keys = eng::KeyboardListener::create();
        keys->onKeyReleased = [this](eng::KeyCode k) { probe_.keysReleased.push_back(k); };
        layer->addEventListener(std::move(keys));
        scene->addChild(std::move(layer));
        d.runWithScene(std::move(scene));
        return true;
    }
    // The app itself stops the director's loop and starts it again on return. The minimising test
    // reads that state through isFrameLoopRunning(), so dropping the call would make it fail even
    // with the count right.
    void onEnteredBackground() override {
        ++probe_.backgrounds;
        Director::get().stopFrameLoop();
    }
    void onEnteringForeground() override {
        ++probe_.foregrounds;
        Director::get().startFrameLoop();
    }

private:
    Probe& probe_;
};

class SdlWindowBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the backend is made, with the last argument 1 so that a driver already named
        // in the environment is replaced and the tests need no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        Director::reset();
        eng::SdlWindowOptions options;
        options.hidden = true;
        options.vsync = false;
        // No drawing is needed to see where input lands.
        backend_ = std::make_unique<eng::SdlWindowBackend>(
            options, [](SDL_Renderer*) { return std::unique_ptr<eng::Renderer>(); });
        app_ = std::make_unique<ProbeApp>(probe_);
        std::string error;
        // A failed assertion in SetUp makes gtest skip the test body, so the tests may use
        // backend_ and windowId_ without checking them.
        ASSERT_TRUE(backend_->launch(*app_, &error)) << error;
        windowId_ = SDL_GetWindowID(backend_->window());
        // One frame is run before the test body starts, so the first frame() in a test is not the
        // first the scene goes through.
        backend_->frame(1.0 / 60);
    }
    void TearDown() override {
        // The backend goes first, while the app it was launched with still exists; the director is
        // reset last so that the next test starts from a fresh one.
        backend_.reset();
        app_.reset();
        Director::reset();
    }

    // Only queues the event: nothing reaches the probe until frame() is called, so several pushes
    // can be made to fall in the same frame. SDL_PushEvent gives 1 when the event was queued, 0
    // when a filter dropped it and a negative number on error.
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Coordinates are window pixels counted from the top left, as SDL reports them. A which of 0
    // stands for an ordinary mouse; SDL_TOUCH_MOUSEID marks an event SDL made from a touch.
    void mouseButton(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = windowId_;
        e.button.which = which;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        push(e);
    }
    void mouseMove(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = windowId_;
        e.motion.x = x;
        e.motion.y = y;
        push(e);
    }
    void wheel(float notches, int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = windowId_;
        // The cast cuts a fractional notch towards zero, so 0.5 gives y = 0 and only preciseY
        // carries the half.
        e.wheel.y = static_cast<Sint32>(notches);
        e.wheel.preciseY = notches;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        e.wheel.mouseX = x;
        e.wheel.mouseY = y;
        push(e);
    }
    void key(SDL_Keycode sym, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = windowId_;
        e.key.keysym.sym = sym;
        push(e);
    }
    // The event's data1 and data2 stay zero, so a size event made here names no size. Tests of
    // resizing call SDL_SetWindowSize first, to give the window itself the new size.
    void windowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = windowId_;
        e.window.event = what;
        push(e);
    }
    void frame() { backend_->frame(1.0 / 60); }

    // Needs an event with two touches, since it indexes both without a check; midpoint() has the
    // same precondition.
    static float distance(const TouchEvent& e) {
        return e.touches[0].location.distance(e.touches[1].location);
    }
    static Vec2 midpoint(const TouchEvent& e) {
        return (e.touches[0].location + e.touches[1].location) * 0.5f;
    }

    Probe probe_;
    std::unique_ptr<ProbeApp> app_;
    std::unique_ptr<eng::SdlWindowBackend> backend_;
    Uint32 windowId_ = 0;
};

// Window 540 x 960 pixels onto 768 design points: one pixel is 768/540 points, y flipped.
constexpr float kK = 768.0f / 540.0f;

TEST_F(SdlWindowBackendTest, WindowIsNamedAfterTheSurfaceAndTheVisibleHeightFollowsItsAspect) {
    EXPECT_STREQ(SDL_GetWindowTitle(backend_->window()), "Plumbrook");
    EXPECT_FLOAT_EQ(Director::get().visibleSize().width, 768);
    // The height is rounded up to whole points, 960 * 768/540 = 1365.33 becoming 1366, hence the
    // tolerance of one point.
    EXPECT_NEAR(Director::get().visibleSize().height, std::ceil(960 * kK), 1.0);
}

TEST_F(SdlWindowBackendTest, AClickIsOneFingerInDesignPointsFromTheBottomLeft) {
    struct Case {
        int x, y;
        Vec2 expected;
    };
    // The middle and two opposite corners of the window pin down both the scale and the flip of y.
    // Pixel (270, 480) becomes (384, 682.67), the bottom-left pixel corner (0, 960) becomes the
    // origin, and (540, 0) becomes (768, 1365.33).
    for (const Case& c :
         {Case{270, 480, {384, 480 * kK}}, Case{0, 960, {0, 0}}, Case{540, 0, {768, 960 * kK}}}) {
        probe_.single.clear();
        mouseButton(true, c.x, c.y);
        frame();
        mouseButton(false, c.x, c.y);
        frame();
        ASSERT_EQ(probe_.single.size(), 2u) << c.x << "," << c.y;
        EXPECT_EQ(probe_.single[0].phase, "began");
        EXPECT_EQ(probe_.single[1].phase, "ended");
        EXPECT_EQ(probe_.single[0].touches[0].id, 0);
        EXPECT_NEAR(probe_.single[0].touches[0].location.x, c.expected.x, 0.01);
        EXPECT_NEAR(probe_.single[0].touches[0].location.y, c.expected.y, 0.01);
    }
}

TEST_F(SdlWindowBackendTest, MouseEventsMadeUpFromTouchesAreIgnored) {
    // SDL sends such mouse events beside the finger events for the same touch. Taking both would
    // turn one tap into two.
    mouseButton(true, 100, 100, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    mouseButton(false, 100, 100, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    frame();
    EXPECT_TRUE(probe_.single.empty());
}

TEST_F(SdlWindowBackendTest, WheelIsATwoFingerPinchAroundTheCursor) {
    for (float notches : {1.0f, -2.0f}) {
        // Only the all-at-once list is cleared. The one-by-one list gathers the events of both
        // turns of the wheel, which the check after the loop goes through together.
        probe_.multi.clear();
        wheel(notches, 270, 480);
        frame();
        // began, the first move (start of the pinch), the zoom move, then cancelled.
        ASSERT_EQ(probe_.multi.size(), 4u);
        EXPECT_EQ(probe_.multi[0].phase, "began");
        EXPECT_EQ(probe_.multi[3].phase, "cancelled");
        const TouchEvent& start = probe_.multi[1];
        const TouchEvent& zoom = probe_.multi[2];
        ASSERT_EQ(start.touches.size(), 2u);
        ASSERT_EQ(zoom.touches.size(), 2u);
        // The zoom is the ratio of the two finger distances: one notch up gives the step factor
        // itself, two notches down give one over its square. The whole pinch, from began to
        // cancelled, is delivered within the single frame above.
        EXPECT_NEAR(distance(zoom) / distance(start),
                    std::pow(eng::SdlInput::kWheelStepFactor, notches), 1e-4);
        EXPECT_NEAR(midpoint(zoom).x, 384, 0.01);
        EXPECT_NEAR(midpoint(zoom).y, 480 * kK, 0.01);
    }
    // A made-up pinch never ends as a lift, so nothing under the fingers is clicked.
    for (const TouchEvent& e : probe_.single) EXPECT_NE(e.phase, "ended");
}

TEST_F(SdlWindowBackendTest, TrackpadPinchGestureZoomsAroundTheCursor) {
    // The cursor has to be placed first, because the pinch is centred on it and not on the
    // gesture's own x and y, which stay zero here. Pixel (135, 240) becomes the point (192, 1024).
    mouseMove(135, 240);
    SDL_Event e{};
    e.type = SDL_MULTIGESTURE;
    e.mgesture.touchId = 4242;  // no such touchscreen: a pad's gesture
    e.mgesture.dDist = 0.05f;
    e.mgesture.numFingers = 2;
    push(e);
    frame();
    ASSERT_EQ(probe_.multi.size(), 4u);
    // A dDist of 0.05 must spread the fingers to 1.2 times their starting distance.
    EXPECT_NEAR(distance(probe_.multi[2]) / distance(probe_.multi[1]), 1.2, 1e-4);
    EXPECT_NEAR(midpoint(probe_.multi[2]).x, 135 * kK, 0.01);
    EXPECT_NEAR(midpoint(probe_.multi[2]).y, (960 - 240) * kK, 0.01);
}

TEST_F(SdlWindowBackendTest, RightButtonDragPinchesAndDraggingRightSpreadsTheFingers) {
    mouseButton(true, 270, 480, SDL_BUTTON_RIGHT);
    frame();
    mouseMove(370, 480);
    frame();
    mouseButton(false, 370, 480, SDL_BUTTON_RIGHT);
    frame();
    // At least four events, not exactly four, so further moves before the cancel are allowed. The
    // first two moves are still read by position, at 1 and 2.
    ASSERT_GE(probe_.multi.size(), 4u);
    EXPECT_EQ(probe_.multi.front().phase, "began");
    EXPECT_EQ(probe_.multi.back().phase, "cancelled");
    const TouchEvent& start = probe_.multi[1];
    const TouchEvent& spread = probe_.multi[2];
    EXPECT_NEAR(distance(start), eng::SdlInput::kPinchStartDistance, 0.01);
    // The 100 pixels dragged add 100 * 768/540 = 142.2 points to the distance. The midpoint stays
    // at x = 384, where the button went down, although the pointer has moved on to pixel 370.
    EXPECT_NEAR(distance(spread), eng::SdlInput::kPinchStartDistance + 100 * kK, 0.01);
    EXPECT_NEAR(midpoint(spread).x, 384, 0.01);
    EXPECT_EQ(backend_->input().fingersDown(), 0u);
}

TEST_F(SdlWindowBackendTest, EscapeAndTheAndroidBackKeyAreTheBackKey) {
    for (SDL_Keycode k : {SDLK_ESCAPE, SDLK_AC_BACK}) {
        key(k, true);
        key(k, false);
    }
    // An ordinary key must add nothing: the list compared below holds exactly two releases, one
    // for each back key.
    key(SDLK_a, true);
    key(SDLK_a, false);
    frame();
    EXPECT_EQ(probe_.keysReleased,
              (std::vector<eng::KeyCode>{eng::KeyCode::Back, eng::KeyCode::Back}));
}

TEST_F(SdlWindowBackendTest, MinimisingIsBackgroundAndRestoringForegroundOnceEach) {
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    // Both events come in the same frame and both mean the window is out of sight, yet the app may
    // be told only once.
    windowEvent(SDL_WINDOWEVENT_HIDDEN);
    frame();
    EXPECT_EQ(probe_.backgrounds, 1);
    EXPECT_TRUE(backend_->inBackground());
    EXPECT_FALSE(Director::get().isFrameLoopRunning());
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    frame();
    EXPECT_EQ(probe_.foregrounds, 1);
    EXPECT_FALSE(backend_->inBackground());
}

// Making the renderer may re-create a shown window (hidden, then shown again); the game must not
// take that for the player leaving: at every launch the music would pause and the store
// checkpoint.
TEST(SdlWindowLaunch, AShownWindowStartsInTheForegroundWithoutATripToTheBackground) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Director::reset();
    Probe probe;
    ProbeApp app(probe);
    eng::SdlWindowOptions options;
    options.hidden = false;
    options.vsync = false;
    {
        eng::SdlWindowBackend backend(
            options, [](SDL_Renderer*) { return std::unique_ptr<eng::Renderer>(); });
        std::string error;
        ASSERT_TRUE(backend.launch(app, &error)) << error;
        // Several frames are run so that window events left in the queue by the launch are handled
        // before the counts are read.
        for (int i = 0; i < 3; ++i) backend.frame(1.0 / 60);
        EXPECT_EQ(probe.backgrounds, 0);
        EXPECT_EQ(probe.foregrounds, 0);
        EXPECT_FALSE(backend.inBackground());
        EXPECT_TRUE(Director::get().isFrameLoopRunning());
    }
    Director::reset();
}

TEST_F(SdlWindowBackendTest, ClosingTheWindowQuits) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    push(e);
    frame();
    EXPECT_TRUE(backend_->quitRequested());
}

TEST_F(SdlWindowBackendTest, ResizingKeepsTheDesignWidthAndMovesTheVisibleHeight) {
    SDL_SetWindowSize(backend_->window(), 600, 800);
    windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
    frame();
    int w = 0, h = 0;
    SDL_GetWindowSize(backend_->window(), &w, &h);
    ASSERT_EQ(w, 600) << "the dummy driver did not resize";
    EXPECT_FLOAT_EQ(Director::get().visibleSize().width, 768);
    // 600 x 800 is exactly 3:4, so the game fills the window and the height is 800 * 768/600 =
    // 1024.
    EXPECT_NEAR(Director::get().visibleSize().height, std::ceil(800 * 768.0 / 600), 1.0);
    probe_.single.clear();
    mouseButton(true, 300, 800);
    frame();
    ASSERT_FALSE(probe_.single.empty());
    // Shows that input uses the new scale: 300 * 768/600 = 384, where the old 768/540 would have
    // given 426.7.
    EXPECT_NEAR(probe_.single[0].touches[0].location.x, 384, 0.01);
    EXPECT_NEAR(probe_.single[0].touches[0].location.y, 0, 0.01);
}

TEST_F(SdlWindowBackendTest, AWindowOutOfPhoneShapeShowsAPortraitGameAndMapsInputThroughIt) {
    struct Case {
        int winW, winH;
        float visibleHeight;
        struct Click {
            int x, y;
            bool reaches;
            Vec2 at;
        };
        std::vector<Click> clicks;
    };
    // The game area is kept between 3:4 and 9:21. At 800 x 600 it is 600 * 3/4 = 450 wide, leaving
    // (800 - 450) / 2 = 175 on each side, so pixel 400 maps to (400 - 175) * 768/450 = 384. At 500
    // x 1400 it is 500 * 21/9 = 1166.7 high, and 768 * 21/9 = 1792 points are visible.
    const Case cases[] = {
        // 3:4 in the middle of a landscape window: 450 x 600 from x = 175.
        {800,
         600,
         1024,
         {{400, 300, true, {384, 512}},
          {175, 600, true, {0, 0}},
          {625, 0, true, {768, 1024}},
          {100, 300, false, {}},
          {700, 300, false, {}}}},
        // 9:21 across a very tall one: 500 x 1167 from y = 116.
        {500, 1400, 1792, {{250, 1283, true, {384, 0}}, {250, 60, false, {}}}},
        // A phone's shape is used whole.
        {540, 1170, std::ceil(1170 * kK), {{0, 1170, true, {0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.winW << "x" << c.winH);
        SDL_SetWindowSize(backend_->window(), c.winW, c.winH);
        windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
        frame();
        int w = 0, h = 0;
        SDL_GetWindowSize(backend_->window(), &w, &h);
        ASSERT_EQ(w, c.winW) << "the dummy driver did not resize";
        EXPECT_FLOAT_EQ(Director::get().visibleSize().width, 768);
        EXPECT_NEAR(Director::get().visibleSize().height, c.visibleHeight, 1.0);
        for (const auto& click : c.clicks) {
            SCOPED_TRACE(testing::Message() << "click at " << click.x << "," << click.y);
            // Cleared before each click, so that an empty list proves that neither the press nor
            // the release on a bar got through.
            probe_.single.clear();
            mouseButton(true, click.x, click.y);
            frame();
            mouseButton(false, click.x, click.y);
            frame();
            if (!click.reaches) {
                EXPECT_TRUE(probe_.single.empty()) << "a click on the bars reaches nobody";
                continue;
            }
            ASSERT_EQ(probe_.single.size(), 2u);
            EXPECT_NEAR(probe_.single[0].touches[0].location.x, click.at.x, 0.01);
            EXPECT_NEAR(probe_.single[0].touches[0].location.y, click.at.y, 0.01);
        }
    }
}

TEST_F(SdlWindowBackendTest, TouchscreenFingersMapThroughTheGameAreaAndNotFromTheBars) {
    // The mouse-to-touch switch registers a touchscreen with SDL; it stays when switched off.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The pushed fingers must come from a device SDL knows as a direct touchscreen, unlike the
    // unknown id in the trackpad test.
    ASSERT_EQ(SDL_GetTouchDeviceType(SDL_MOUSE_TOUCHID), SDL_TOUCH_DEVICE_DIRECT);
    SDL_SetWindowSize(backend_->window(), 800, 600);
    windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
    frame();
    auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = SDL_MOUSE_TOUCHID;
        e.tfinger.fingerId = id;
        // SDL gives finger positions as fractions of the window, so the divisors must match the
        // size set above. Finger 8 is sent as (0.5, 0.5) and lands on (384, 512); finger 7 at
        // pixel 50 is left of the game's edge at 175.
        e.tfinger.x = x / 800.0f;
        e.tfinger.y = y / 600.0f;
        push(e);
    };
    finger(SDL_FINGERDOWN, 7, 50, 300);   // on the left bar
    finger(SDL_FINGERDOWN, 8, 400, 300);  // the game's centre
    frame();
    finger(SDL_FINGERUP, 7, 50, 300);
    finger(SDL_FINGERUP, 8, 400, 300);
    frame();
    ASSERT_EQ(probe_.single.size(), 2u) << "only the finger on the game";
    EXPECT_EQ(probe_.single[0].phase, "began");
    EXPECT_NEAR(probe_.single[0].touches[0].location.x, 384, 0.01);
    EXPECT_NEAR(probe_.single[0].touches[0].location.y, 512, 0.01);
    EXPECT_EQ(probe_.single[1].phase, "ended");
    EXPECT_EQ(backend_->input().fingersDown(), 0u);
}

// The real renderer in a landscape window: the game's frame between black bars, its corners at
// the corners of the portrait part.
TEST(SdlWindowDrawing, AWideWindowDrawsTheGameBetweenBars) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Director::reset();
    struct Colours : eng::Application {
        bool onLaunchFinished() override {
            Director& d = Director::get();
            d.setSurface(d.createSurface("Plumbrook"));
            d.setDesignResolution({768, 1024}, eng::FitPolicy::FixedWidth);
            // Read after the design resolution is set, since the top-right square is placed from
            // it: about (728, 984) in this window.
            const eng::Size v = d.visibleSize();
            auto scene = eng::Scene::create();
            scene->addChild(eng::LayerColor::create({200, 0, 0, 255}));
            auto corner = eng::LayerColor::create({0, 200, 0, 255}, 40, 40);  // bottom-left
            scene->addChild(std::move(corner));
            auto top = eng::LayerColor::create({0, 0, 200, 255}, 40, 40);  // top-right
            top->setPosition(v.width - 40, v.height - 40);
            scene->addChild(std::move(top));
            d.runWithScene(std::move(scene));
            return true;
        }
        void onEnteredBackground() override {}
        void onEnteringForeground() override {}
    } app;
    eng::SdlWindowOptions options;
    options.width = 800;
    options.height = 600;
    options.hidden = true;
    options.vsync = false;
    {
        eng::SdlWindowBackend backend(options, [](SDL_Renderer* r) {
            return std::unique_ptr<eng::Renderer>(std::make_unique<eng::SdlRenderer>(r));
        });
        std::string error;
        ASSERT_TRUE(backend.launch(app, &error)) << error;
        EXPECT_NEAR(Director::get().visibleSize().height, 1024, 1.0);
        backend.frame(1.0 / 60);
        const std::string png = testing::TempDir() + "/velmora_wide_window.png";
        ASSERT_TRUE(backend.saveFrame(png, &error)) << error;
        int w = 0, h = 0;
        std::vector<std::uint8_t> rgba;
        ASSERT_TRUE(eng::decodeImageFile(png, w, h, rgba, &error)) << error;
        ASSERT_EQ(w, 800);
        ASSERT_EQ(h, 600);
        auto at = [&](int x, int y) {
            // Rows run from the top, four bytes to a pixel; the alpha byte is left out of the
            // comparison.
            const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
            return std::vector<int>{rgba[i], rgba[i + 1], rgba[i + 2]};
        };
        const std::vector<int> black{0, 0, 0}, red{200, 0, 0}, green{0, 200, 0}, blue{0, 0, 200};
        EXPECT_EQ(at(10, 300), black) << "left bar";
        // Pixels 170 and 630 lie five outside the game's edges at 175 and 625, so a bar even
        // slightly too narrow shows up.
        EXPECT_EQ(at(170, 300), black) << "left bar";
        EXPECT_EQ(at(630, 300), black) << "right bar";
        EXPECT_EQ(at(400, 300), red) << "the game";
        // Forty points are 40 * 450/768 = 23.4 pixels, so the green square covers about x 175 to
        // 198 and y 577 to 600.
        EXPECT_EQ(at(180, 595), green) << "the game's bottom-left corner";
        EXPECT_EQ(at(620, 4), blue) << "the game's top-right corner";
        // The top-left corner has no square, so red here rules out a picture drawn upside down or
        // mirrored.
        EXPECT_EQ(at(180, 4), red);
    }
    Director::reset();
}

}  // namespace
