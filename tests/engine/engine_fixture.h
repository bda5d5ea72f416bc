// A fresh engine per test: a 768 x 1024 surface, no scene, virtual 1/60 s frames.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/director.h"
#include "engine/core/event_dispatcher.h"
#include "engine/core/frame_driver.h"
#include "engine/scene/layer.h"

namespace eng::testing {

// A fixed step makes time countable: 60 frames are one second, whatever the speed of the machine.
inline constexpr float kFrame = 1.0f / 60.0f;

class EngineTest : public ::testing::Test {
protected:
    // The director is a global, so it is reset before the test as well as after it. The surface
    // has to be set after the reset, on the new director. A fixture that overrides this must call
    // it first.
    void SetUp() override {
        Director::reset();
        Director::get().setSurface(std::make_unique<Surface>("test", Size{768, 1024}));
    }
    void TearDown() override { Director::reset(); }

    // Queued input, timers, actions and scene changes take effect only in a step, so a test that
    // queues something has to run at least one frame to see it.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) FrameDriver::step(kFrame);
    }
    // Runs a fresh scene and returns it.
    static Scene* runScene() {
        // The director owns the scene. The returned pointer is valid until the scene is replaced
        // or the director is reset.
        auto scene = Scene::create();
        Scene* raw = scene.get();
        Director::get().runWithScene(std::move(scene));
        return raw;
    }
    static EventDispatcher& input() { return Director::get().eventDispatcher(); }
    // All three positions of the touch are given the same point. The dispatcher works out the
    // previous and start locations itself from the touches it has seen.
    static void down(int id, Vec2 p) { input().queueTouchesBegan({Touch{id, p, p, p}}); }
    static void move(int id, Vec2 p) { input().queueTouchesMoved({Touch{id, p, p, p}}); }
    static void up(int id, Vec2 p) { input().queueTouchesEnded({Touch{id, p, p, p}}); }
    // Down on one frame, up on the next.
    static void tap(Vec2 p, int id = 0) {
        down(id, p);
        frames(1);
        up(id, p);
        frames(1);
    }
};

}  // namespace eng::testing

#include <string>

#include "engine/render/renderer.h"

namespace eng::testing {

// Records what the engine draws, in order.
class RecordingRenderer : public Renderer {
public:
    // One record serves all operations; fields that an operation does not use stay empty or 0.
    struct Op {
        std::string
            what;  // "quad", "image", "clip", "unclip", "begin-off", "end-off", "off", "pie"
        Quad quad{};
        Color4B color{};
        Rect clip{};
        float value = 0;  // offscreen opacity or pie fraction
    };
    std::vector<Op> ops;
    Size viewport;
    int frames = 0;

    // Only the operations of the latest frame are kept, while the frame count runs on.
    void beginFrame(Color4B) override {
        ops.clear();
        ++frames;
    }
    void endFrame() override {}
    void drawImage(const Image&, const Rect&, const Quad& q, Color4B tint, BlendMode) override {
        ops.push_back({"image", q, tint, {}, 0});
    }
    void drawQuad(const Quad& q, Color4B c) override { ops.push_back({"quad", q, c, {}, 0}); }
    void pushClip(const Rect& r) override { ops.push_back({"clip", {}, {}, r, 0}); }
    void popClip() override { ops.push_back({"unclip", {}, {}, {}, 0}); }
    void beginOffscreen() override { ops.push_back({"begin-off", {}, {}, {}, 0}); }
    void endOffscreen() override { ops.push_back({"end-off", {}, {}, {}, 0}); }
    // Opacity is stored on its scale of 0 to 255, whereas a pie stores a fraction, so value has to
    // be read together with what.
    void drawOffscreen(std::uint8_t opacity) override {
        ops.push_back({"off", {}, {}, {}, static_cast<float>(opacity)});
    }
    void drawOffscreenPie(float fraction) override { ops.push_back({"pie", {}, {}, {}, fraction}); }
    void setViewport(Size s) override { viewport = s; }

    // Returns copies, so the result stays usable after the next frame clears the list.
    std::vector<Op> quads() const {
        std::vector<Op> out;
        for (const Op& o : ops)
            if (o.what == "quad") out.push_back(o);
        return out;
    }
};

}  // namespace eng::testing
