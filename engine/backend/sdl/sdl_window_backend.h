// The desktop backend: one resizable, HiDPI-aware SDL window with an SDL_Renderer (accelerated
// with vsync, software when that fails), input turned into touches and keys, minimising and
// restoring as background and foreground, and the frame loop paced at the director's frame
// interval on the real clock.
//
// A window of any shape shows the game in a portrait part of it (engine/core/portrait_viewport.h),
// between bars; the game's frame is that part and input maps through it.
//
// A frame: run the frame hook, take SDL's events, FrameDriver::step(dt), draw, present, then
// wait out what is left of the frame interval. dt is the real time since the previous frame,
// capped so that a stall (a dragged window, a debugger) does not fast-forward the game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/sdl_input.h"
#include "engine/base/types.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace eng {

class Application;
class Renderer;
class Surface;

struct SdlWindowOptions {
    int width = 540;  // window size in screen coordinates: portrait 9:16
    int height = 960;
    bool hidden = false;  // tests: never shown
    bool vsync = true;
    // Above 0: every frame of run() advances the game by exactly this many seconds, whatever the
    // real interval was (a scripted run counts in frames, so its waits hold under any load).
    double fixedStep = 0.0;
};

class SdlWindowBackend {
public:
    // The engine's drawing on top of an SDL_Renderer (the renderer is not owned by it).
    using RendererFactory = std::function<std::unique_ptr<Renderer>(SDL_Renderer*)>;
    // Longest step one frame may take, in seconds.
    static constexpr double kMaxFrameStep = 0.25;

    // The engine's SdlRenderer over the window's renderer: what the platforms draw with.
    static RendererFactory engineRenderer();

    SdlWindowBackend(SdlWindowOptions options, RendererFactory makeRenderer = engineRenderer());
    ~SdlWindowBackend();
    SdlWindowBackend(const SdlWindowBackend&) = delete;
    SdlWindowBackend& operator=(const SdlWindowBackend&) = delete;

    // Starts SDL video, installs the surface factory (the window is made when the app asks for
    // its surface, with the surface's name as title), asks the surface attributes and runs
    // onLaunchFinished. False with the reason when SDL or the window cannot start.
    bool launch(Application& app, std::string* error = nullptr);

    // Frames until the window is closed or requestQuit() is called.
    void run();
    // One frame on the real clock.
    void frame();
    // One frame that advances the game by exactly `dt` seconds (scripted runs and tests).
    void frame(double dt);
    void requestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    // Runs at the start of every frame, before SDL's events are taken.
    void setFrameHook(std::function<void()> hook) { hook_ = std::move(hook); }
    // Whether minimised or hidden (the app was told it went to the background).
    bool inBackground() const { return background_; }

    // Draws the current frame and saves it as PNG (read back from the renderer, not presented).
    // False with the reason.
    bool saveFrame(const std::string& pngPath, std::string* error = nullptr);

    // Per-frame timing, kept only while switched on (a long session would pile them up):
    // `interval` from one frame's start to the next, `work` the time spent on events, stepping,
    // drawing and presenting (vsync waits count as work).
    void setKeepFrameSamples(bool on) { keepSamples_ = on; }
    // `screensSent`: what the frame sent to be filled, in screens (SdlRenderer).
    struct FrameSample {
        double interval;
        double work;
        double screensSent;
    };
    const std::vector<FrameSample>& samples() const { return samples_; }
    void clearSamples() { samples_.clear(); }

    SDL_Window* window() const { return window_; }
    SDL_Renderer* sdlRenderer() const { return sdlRenderer_; }
    SdlInput& input() { return input_; }
    // Whether the renderer fell back to software.
    bool isSoftware() const { return software_; }
    // SDL's name of the renderer in use ("opengl", "software", ...).
    std::string rendererName() const;
    // The engine renderer drawing into the window (nullptr before launch).
    Renderer* renderer() const { return renderer_.get(); }

private:
    bool createWindow(const std::string& title, std::string* error);
    // A surface the size of the game's part of the window (see portrait_viewport.h).
    std::unique_ptr<Surface> gameSurface(const std::string& name) const;
    void handleEvent(const SDL_Event& event);
    void enterBackground();
    void enterForeground();
    // Window and drawable sizes to the surface, the input mapping and the renderer.
    void syncSizes();
    void drawAndPresent();
    void step(double dt, double frameStart);

    SdlWindowOptions options_;
    RendererFactory makeRenderer_;
    Application* app_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    SdlInput input_;
    bool sdlStarted_ = false;
    bool software_ = false;
    bool quit_ = false;
    bool background_ = false;
    std::function<void()> hook_;
    std::vector<FrameSample> samples_;
    bool keepSamples_ = false;
    double lastFrameStart_ = -1.0;
};

}  // namespace eng
