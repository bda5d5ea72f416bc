// Headless backend: drives the engine frame by frame on a virtual clock of exact 1/60 s frames,
// takes synthetic touches and keys, and draws a frame with SDL's software renderer only when a
// screenshot is asked for. Images and text go through the same loaders as the desktop build.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/types.h"
#include "engine/core/event_listener.h"

namespace eng {

class Application;
class Renderer;

class HeadlessBackend {
public:
    // `frameSize` in pixels; with a width of 768 one pixel is one design point.
    explicit HeadlessBackend(Size frameSize = {768, 1366});
    ~HeadlessBackend();

    // Installs the surface factory, asks the surface attributes, runs onLaunchFinished.
    bool launch(Application& app);

    static constexpr double kFrameSeconds = 1.0 / 60.0;
    void stepFrames(int frames);
    // Advances whole frames: round(seconds * 60).
    void advance(double seconds);

    // Input for the next frame, in window coordinates (design points).
    void touchBegan(int id, Vec2 point);
    void touchesMoved(const std::vector<std::pair<int, Vec2>>& points);
    void touchMoved(int id, Vec2 point) { touchesMoved({{id, point}}); }
    void touchEnded(int id, Vec2 point);
    void touchCancelled(int id, Vec2 point);
    void keyPressed(KeyCode key);
    void keyReleased(KeyCode key);

    void enterBackground();
    void enterForeground();

    // Draws the current frame and writes it as PNG; false (and a message) on failure.
    bool saveScreenshot(const std::string& pngPath, std::string* error = nullptr);
    // Draws the current frame and returns its RGBA pixels (row 0 at the top).
    bool renderFrame(std::vector<std::uint8_t>& rgba, int& width, int& height);
    // Draws the current frame into the software target and keeps it there, as a window frame
    // is drawn without being read back (benchmarks).
    bool drawFrame();

    Size frameSize() const { return frame_; }
    // The renderer of the drawn frames; nullptr before the first.
    Renderer* renderer() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Size frame_;
    Application* app_ = nullptr;
};

}  // namespace eng
