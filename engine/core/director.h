// Director: the one frame loop of the engine, the running scene, the drawing surface and the
// design resolution.
//
// Every frame runs on the main thread in this fixed order:
//   1. queued input is dispatched (touches, then keys);
//   2. functions posted from other threads run;
//   3. the scheduler fires due timers, in the order they were scheduled;
//   4. actions step (and particle systems advance);
//   5. a scene replacement asked for during the frame takes effect; the old scene (and every
//      node removed during the frame) is destroyed here, never inside a handler; with a
//      transition the old scene goes when the transition ends;
//   6. the frame is drawn (when the backend asks for it).
// Design resolution: fixed width. The window's height in design points is the frame height
// divided by (frame width / design width), rounded up (windowSize()). Screens lay themselves out
// against winSize() (= visibleSize(), origin (0, 0)), which is that window size, except on a
// window shorter than the scaled fit's height (setScaledFit): there winSize() is the fit's
// layout size, and the whole layout is drawn scaled down to the window's height, centred, with
// nodes marked to fill beside it (Node::setFillsBeside) stretched sideways into the room left and
// right. Input maps through the same transform, so nodes only ever see layout space.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/types.h"

namespace eng {

class Node;
class Scene;
class Scheduler;
class EventDispatcher;
class ActionManager;
class Renderer;

struct SurfaceAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8, multisamples = 0;
};

// The drawing surface the backend provides (a window, or the headless frame).
class Surface {
public:
    Surface(std::string name, Size frameSizePixels)
        : name_(std::move(name)), frame_(frameSizePixels) {}
    const std::string& name() const { return name_; }
    Size frameSize() const { return frame_; }
    void setFrameSize(Size s) { frame_ = s; }

private:
    std::string name_;
    Size frame_;
};

enum class FitPolicy { FixedWidth };

struct Transition {
    enum class Kind { None, Fade, RadialWipeClockwise };
    Kind kind = Kind::None;
    float duration = 0.0f;
    static Transition none() { return {}; }
    // The old scene fades out to black, the new one fades in: `seconds` in all.
    static Transition fade(float seconds) { return {Kind::Fade, seconds}; }
    // The new scene is revealed by a hand sweeping clockwise from 12 o'clock.
    static Transition radialWipe(float seconds) { return {Kind::RadialWipeClockwise, seconds}; }
};

class Director {
public:
    static Director& get();
    // The director if one exists, else nullptr (for code that must not create one, such as
    // node destructors during reset()).
    static Director* peek();
    // Destroys scenes, timers and input state; the next get() starts from scratch (tests).
    static void reset();

    // --- Surface and resolution -------------------------------------------------------------
    Surface* surface() const { return surface_.get(); }
    void setSurface(std::unique_ptr<Surface> surface);
    // Asks the backend for a new surface with that name (the backend installs the factory).
    std::unique_ptr<Surface> createSurface(const std::string& name);
    void setSurfaceFactory(std::function<std::unique_ptr<Surface>(const std::string&)> factory);
    void setDesignResolution(Size design, FitPolicy policy);
    Size designResolution() const { return design_; }
    // A window shorter than `belowHeight` design points is laid out as `layout` and shown scaled
    // down whole (see the header comment); a height of 0 switches the fit off.
    void setScaledFit(Size layout, float belowHeight);
    // The size screens lay out against.
    Size winSize() const;
    Size visibleSize() const;
    // The window in design points, whatever the fit (the space touches arrive in).
    Size windowSize() const;
    // Layout space to window design points: identity unless the scaled fit is on.
    Affine layoutToWindow() const;
    bool isScaledFit() const;
    // Where the layout shows in the window, in window design points.
    Rect layoutArea() const;
    Vec2 visibleOrigin() const { return {0, 0}; }
    // Frame pixels per window point (frame width / design width).
    float contentScale() const;
    // Frame pixels per layout point: contentScale, times the scaled fit's own scale when it is on.
    float pixelsPerLayoutPoint() const;
    void setFrameInterval(double seconds) { frameInterval_ = seconds; }
    double frameInterval() const { return frameInterval_; }
    void setStatsDisplay(bool show) { stats_ = show; }
    bool isStatsDisplayed() const { return stats_; }

    // --- Frame loop -------------------------------------------------------------------------
    void stopFrameLoop() { loopRunning_ = false; }
    void startFrameLoop() { loopRunning_ = true; }
    bool isFrameLoopRunning() const { return loopRunning_; }
    // Frames are run by the backends through FrameDriver (engine/core/frame_driver.h).
    // Whether stepFrame is running (steps 1 to 5).
    bool isInFrame() const;
    std::uint64_t frameCount() const { return frames_; }
    double totalTime() const { return totalTime_; }

    // --- Scenes -----------------------------------------------------------------------------
    void runWithScene(std::unique_ptr<Scene> scene);
    // Takes effect at step 5 of the current frame; the last request of a frame wins. Outside a
    // frame it takes effect at once (the old scene is still destroyed at the next step 5). A
    // request during a transition ends that transition first. During a transition both scenes
    // run (timers, actions) and neither gets input; the new one is runningScene() from its start.
    void replaceScene(std::unique_ptr<Scene> scene, Transition transition = Transition::none());
    Scene* runningScene() const;
    bool isInTransition() const;
    // Nodes removed from the tree wait here until step 5.
    void deferDestruction(std::unique_ptr<Node> node);
    // The scene leaving during a transition (nullptr when none runs).
    Scene* outgoingScene() const;
    // Progress of the running transition, 0..1 (0 when none runs).
    float transitionProgress() const;

    // A node drawn above everything (also during transitions) whose listeners come before the
    // scene's and are never blocked by a transition: toasts, dialogs, the video overlay.
    void setNotificationNode(std::unique_ptr<Node> node);
    Node* notificationNode() const;

    // --- Subsystems -------------------------------------------------------------------------
    Scheduler& scheduler();
    EventDispatcher& eventDispatcher();
    ActionManager& actionManager();

    // The device's interface language, an ISO 639-1 code ("en", "fr", ...).
    const std::string& deviceLanguage() const { return language_; }
    void setDeviceLanguage(std::string code) { language_ = std::move(code); }

    ~Director();

private:
    friend class FrameDriver;
    Director();
    // One frame, steps 1 to 5. Does nothing while the frame loop is stopped.
    void stepFrame(float dt);
    // Step 6: draws the running scene (and a transition in progress), then the notification
    // node. Sets the renderer's viewport to winSize() and brackets the frame with
    // beginFrame(black) / endFrame().
    void drawFrame(Renderer& renderer);
    // One scene (or the notification node) through the fit, clipped to the layout area.
    void drawTree(Renderer& renderer, Node& root);
    void applyReplacement(std::unique_ptr<Scene> scene, Transition transition);
    void finishTransition();
    void destroyNodes();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<Surface> surface_;
    std::function<std::unique_ptr<Surface>(const std::string&)> surfaceFactory_;
    Size design_{768, 1024};
    Size fitLayout_{0, 0};
    float fitBelowHeight_ = 0.0f;
    double frameInterval_ = 1.0 / 60.0;
    bool stats_ = false;
    bool loopRunning_ = true;
    std::uint64_t frames_ = 0;
    double totalTime_ = 0;
    std::string language_ = "en";
};

}  // namespace eng
