#include "engine/backend/sdl/sdl_window_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/backend/sdl/png_file.h"
#include "engine/backend/sdl/sdl_renderer.h"
#include "engine/core/application.h"
#include "engine/core/director.h"
#include "engine/core/frame_driver.h"
#include "engine/render/renderer.h"

namespace eng {
namespace {

double nowSeconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

SdlWindowBackend::RendererFactory SdlWindowBackend::engineRenderer() {
    return
        [](SDL_Renderer* r) { return std::unique_ptr<Renderer>(std::make_unique<SdlRenderer>(r)); };
}

SdlWindowBackend::SdlWindowBackend(SdlWindowOptions options, RendererFactory makeRenderer)
    : options_(options), makeRenderer_(std::move(makeRenderer)) {}

SdlWindowBackend::~SdlWindowBackend() {
    Director::get().setSurfaceFactory(nullptr);
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SdlWindowBackend::launch(Application& app, std::string* error) {
    app_ = &app;
    // Touchscreens deliver fingers; without these hints SDL would also turn each touch into a
    // mouse click (and each click into a touch), and one tap would count twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    sdlStarted_ = true;
    // Without a display SDL falls back to drivers that draw nowhere; a player would wait in
    // front of nothing. Tests ask for those drivers by name, and then they are fine.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(asked && SDL_strcasecmp(asked, driver) == 0)) {
        if (error)
            *error =
                "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); "
                "start a virtual one with: Xvfb :99 -screen 0 1080x1920x24 & export DISPLAY=:99";
        return false;
    }

    SurfaceAttributes attributes;
    app.surfaceAttributes(attributes);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attributes.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attributes.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attributes.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attributes.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attributes.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attributes.stencil);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, attributes.multisamples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, attributes.multisamples);

    std::string windowError;
    Director::get().setSurfaceFactory([this, &windowError](const std::string& name) {
        if (!window_ && !createWindow(name, &windowError)) return std::unique_ptr<Surface>();
        return gameSurface(name);
    });
    const bool launched = app.onLaunchFinished();
    // The factory's error string lives on this stack frame only.
    Director::get().setSurfaceFactory(
        [this](const std::string& name) { return gameSurface(name); });
    if (!window_) {
        // An app that brought a surface of its own still needs a window to be seen.
        const Surface* s = Director::get().surface();
        if (!createWindow(s ? s->name() : "Plumbrook", &windowError)) {
            if (error) *error = windowError;
            return false;
        }
    }
    if (!launched) {
        if (error) *error = "the application did not launch";
        return false;
    }
    syncSizes();
    return true;
}

bool SdlWindowBackend::createWindow(const std::string& title, std::string* error) {
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options_.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options_.width, options_.height, flags);
    if (!window_) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    Uint32 rflags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    if (options_.vsync) rflags |= SDL_RENDERER_PRESENTVSYNC;
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, rflags);
    if (!sdlRenderer_) {
        sdlRenderer_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
        software_ = true;
    }
    if (!sdlRenderer_) {
        if (error) *error = std::string("cannot draw in the window: ") + SDL_GetError();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    // Making an OpenGL renderer re-creates a window that was not made for OpenGL: hidden, then
    // shown again. Those events are not the player leaving; taken as such, every launch would
    // pause the music and checkpoint the store. The sizes are read after launch anyway.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_WINDOWEVENT);
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(sdlRenderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE))
        software_ = true;
    renderer_ = makeRenderer_ ? makeRenderer_(sdlRenderer_) : nullptr;
    return true;
}

std::unique_ptr<Surface> SdlWindowBackend::gameSurface(const std::string& name) const {
    int w = 0, h = 0;
    if (sdlRenderer_) SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    const PixelRect game = portraitViewport(w, h);
    return std::make_unique<Surface>(
        name, Size{static_cast<float>(game.width), static_cast<float>(game.height)});
}

std::string SdlWindowBackend::rendererName() const {
    SDL_RendererInfo info{};
    if (!sdlRenderer_ || SDL_GetRendererInfo(sdlRenderer_, &info) != 0 || !info.name) return "none";
    return info.name;
}

void SdlWindowBackend::syncSizes() {
    if (!window_) return;
    int winW = 0, winH = 0, pixW = 0, pixH = 0;
    SDL_GetWindowSize(window_, &winW, &winH);
    SDL_GetRendererOutputSize(sdlRenderer_, &pixW, &pixH);
    if (winW <= 0 || winH <= 0 || pixW <= 0 || pixH <= 0) return;  // minimised
    // A window wider (or narrower) than a phone shows the game in a portrait part of it; the
    // game's frame is that part, and input maps through the same part in window coordinates.
    const PixelRect pixels = portraitViewport(pixW, pixH);
    const double kx = static_cast<double>(winW) / pixW, ky = static_cast<double>(winH) / pixH;
    const PixelRect window{static_cast<int>(std::lround(pixels.x * kx)),
                           static_cast<int>(std::lround(pixels.y * ky)),
                           static_cast<int>(std::lround(pixels.width * kx)),
                           static_cast<int>(std::lround(pixels.height * ky))};
    Director& director = Director::get();
    if (Surface* s = director.surface())
        s->setFrameSize({static_cast<float>(pixels.width), static_cast<float>(pixels.height)});
    input_.setWindowSize(winW, winH, director.designResolution().width);
    input_.setGameArea(window);
    if (auto* sdl = dynamic_cast<SdlRenderer*>(renderer_.get())) sdl->setFrameArea(pixels);
    if (renderer_) renderer_->setViewport(director.windowSize());
}

void SdlWindowBackend::enterBackground() {
    if (background_) return;
    background_ = true;
    input_.cancelAll();
    if (app_) app_->onEnteredBackground();
}

void SdlWindowBackend::enterForeground() {
    if (!background_) return;
    background_ = false;
    lastFrameStart_ = -1.0;  // the time away is not game time
    if (app_) app_->onEnteringForeground();
    syncSizes();
}

void SdlWindowBackend::handleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: quit_ = true; return;
        case SDL_APP_WILLENTERBACKGROUND: enterBackground(); return;
        case SDL_APP_DIDENTERFOREGROUND: enterForeground(); return;
        // Android drops the GL context (device) or what render targets held when the app is
        // paused or the surface changes.
        case SDL_RENDER_DEVICE_RESET:
            if (renderer_) renderer_->graphicsReset(true);
            return;
        case SDL_RENDER_TARGETS_RESET:
            if (renderer_) renderer_->graphicsReset(false);
            return;
        // The picture cache lets go on the thread that sends it (SdlAppEventWatch); the
        // renderer's textures are this thread's.
        case SDL_APP_LOWMEMORY:
            if (renderer_) renderer_->releaseMemory();
            return;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: enterBackground(); break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED: enterForeground(); break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED: syncSizes(); break;
                default: break;
            }
            return;
        default: input_.handle(e); return;
    }
}

void SdlWindowBackend::drawAndPresent() {
    if (!renderer_ || !sdlRenderer_) return;
    FrameDriver::draw(*renderer_);
    SDL_RenderPresent(sdlRenderer_);
}

bool SdlWindowBackend::saveFrame(const std::string& pngPath, std::string* error) {
    if (!renderer_ || !sdlRenderer_) {
        if (error) *error = "there is no window to read from";
        return false;
    }
    FrameDriver::draw(*renderer_);
    // The whole window, bars included, as the player sees it.
    SDL_RenderSetViewport(sdlRenderer_, nullptr);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    const bool read = shot && SDL_RenderReadPixels(sdlRenderer_, nullptr, SDL_PIXELFORMAT_ABGR8888,
                                                   shot->pixels, shot->pitch) == 0;
    if (!read && error) *error = "cannot save " + pngPath + ": " + SDL_GetError();
    const bool ok = read && savePngFile(shot, pngPath, error);
    if (shot) SDL_FreeSurface(shot);
    return ok;
}

void SdlWindowBackend::step(double dt, double frameStart) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e);
    if (quit_) return;
    FrameDriver::step(static_cast<float>(dt));
    if (!background_) drawAndPresent();
    const double end = nowSeconds();
    const double interval = lastFrameStart_ < 0 ? 0.0 : frameStart - lastFrameStart_;
    if (keepSamples_ && lastFrameStart_ >= 0) {
        const auto* sdl = dynamic_cast<const SdlRenderer*>(renderer_.get());
        samples_.push_back({interval, end - frameStart, sdl ? sdl->screensSentThisFrame() : 0.0});
    }
    lastFrameStart_ = frameStart;
}

void SdlWindowBackend::frame(double dt) {
    const double start = nowSeconds();
    if (hook_) hook_();
    step(dt, start);
}

void SdlWindowBackend::frame() {
    const double start = nowSeconds();
    if (hook_) hook_();
    double dt = lastFrameStart_ < 0 ? Director::get().frameInterval() : start - lastFrameStart_;
    dt = std::clamp(dt, 0.0, kMaxFrameStep);
    step(dt, start);
}

void SdlWindowBackend::run() {
    // Frames start on a grid of frame intervals, so the rate holds on average however SDL_Delay
    // rounds; after a stall the grid restarts instead of rushing to catch up.
    double deadline = -1.0;
    while (!quit_) {
        if (background_) {
            // Nothing is drawn or stepped in the background: sleep until something happens.
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, 200)) handleEvent(e);
            deadline = -1.0;
            continue;
        }
        const double interval = Director::get().frameInterval();
        const double start = nowSeconds();
        if (deadline < 0 || start - deadline > interval) deadline = start;
        deadline += interval;
        if (options_.fixedStep > 0)
            frame(options_.fixedStep);
        else
            frame();
        // Vsync usually has done the waiting already; the last millisecond is yielded away.
        for (double left = deadline - nowSeconds(); left > 0; left = deadline - nowSeconds())
            SDL_Delay(left > 0.002 ? static_cast<Uint32>((left - 0.001) * 1000.0) : 0);
    }
}

}  // namespace eng
