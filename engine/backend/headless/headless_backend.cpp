/*
 * Runs an app without a window. launch() connects it to the Director, the input calls queue
 * touches and keys on the Director's event dispatcher, and stepFrames() moves time on. Drawing is
 * separate from stepping: drawFrame() paints the current state into an SDL surface in memory,
 * renderFrame() copies its pixels out, and saveScreenshot() writes that copy as PNG.
 */
#include "engine/backend/headless/headless_backend.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <map>

#include "engine/backend/sdl/png_file.h"
#include "engine/backend/sdl/sdl_renderer.h"
#include "engine/core/application.h"
#include "engine/core/director.h"
#include "engine/core/event_dispatcher.h"
#include "engine/core/frame_driver.h"

namespace eng {

struct HeadlessBackend::Impl {
    // Where each finger started and last was, so every touch carries its history.
    struct Finger {
        Vec2 start, last;
    };
    std::map<int, Finger> fingers;

    // The software drawing target, made on the first screenshot and kept for the next.
    SDL_Surface* surface = nullptr;
    // Draws into `surface`, and `renderer` draws through it, so the three are built in that order
    // and dropped in reverse.
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<SdlRenderer> renderer;

    ~Impl() { dropTarget(); }
    // Users go before what they use. The pointers end up null, so a second call, such as the
    // destructor's after a failed drawFrame(), does nothing.
    void dropTarget() {
        renderer.reset();
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
        sdl = nullptr;
        surface = nullptr;
    }

    // Reads the previous point before overwriting it. Began at (10,10), moved to (15,10), ended at
    // (15,20): the last touch carries (15,10) as previous and (10,10) as start.
    Touch touch(int id, Vec2 p, bool began) {
        Finger& f = fingers[id];
        if (began) f = {p, p};
        Touch t{id, p, f.last, f.start};
        f.last = p;
        return t;
    }
};

HeadlessBackend::HeadlessBackend(Size frameSize)
    : impl_(std::make_unique<Impl>()), frame_(frameSize) {}

HeadlessBackend::~HeadlessBackend() {
    if (Director* d = Director::peek()) d->setSurfaceFactory(nullptr);
}

bool HeadlessBackend::launch(Application& app) {
    app_ = &app;
    Director& director = Director::get();
    // A local copy, so the factory holds the size by value and no pointer to this backend.
    const Size frame = frame_;
    director.setSurfaceFactory(
        [frame](const std::string& name) { return std::make_unique<Surface>(name, frame); });
    SurfaceAttributes attributes;
    app.surfaceAttributes(attributes);
    // The result is held back until the surface check below, so a failed launch leaves a surface
    // too.
    const bool launched = app.onLaunchFinished();
    // An app that did not ask for a surface still gets one, as a window would give it.
    if (!director.surface()) director.setSurface(director.createSurface("Velmora"));
    return launched;
}

Renderer* HeadlessBackend::renderer() const { return impl_->renderer.get(); }

void HeadlessBackend::stepFrames(int frames) {
    // Every frame gets the same step whatever the real time, so a run does not depend on the
    // machine's speed.
    for (int i = 0; i < frames; ++i) FrameDriver::step(static_cast<float>(kFrameSeconds));
}

void HeadlessBackend::advance(double seconds) {
    // Written as a negation so that NaN is turned away along with zero and negative times.
    if (!(seconds > 0.0)) return;
    // Nearest whole frame: 0.5 s gives 30 frames, 0.01 s gives 1 and 0.005 s gives none.
    stepFrames(static_cast<int>(std::lround(seconds / kFrameSeconds)));
}

void HeadlessBackend::touchBegan(int id, Vec2 point) {
    Director::get().eventDispatcher().queueTouchesBegan({impl_->touch(id, point, true)});
}

void HeadlessBackend::touchesMoved(const std::vector<std::pair<int, Vec2>>& points) {
    std::vector<Touch> touches;
    touches.reserve(points.size());
    // The points are gathered first and queued in one call, so fingers that move together arrive
    // as one event.
    for (const auto& [id, p] : points) touches.push_back(impl_->touch(id, p, false));
    Director::get().eventDispatcher().queueTouchesMoved(touches);
}

void HeadlessBackend::touchEnded(int id, Vec2 point) {
    // Built before the erase, which discards the finger's history; the id can then begin afresh.
    const Touch t = impl_->touch(id, point, false);
    impl_->fingers.erase(id);
    Director::get().eventDispatcher().queueTouchesEnded({t});
}

void HeadlessBackend::touchCancelled(int id, Vec2 point) {
    const Touch t = impl_->touch(id, point, false);
    impl_->fingers.erase(id);
    Director::get().eventDispatcher().queueTouchesCancelled({t});
}

void HeadlessBackend::keyPressed(KeyCode key) {
    Director::get().eventDispatcher().queueKeyPressed(key);
}

void HeadlessBackend::keyReleased(KeyCode key) {
    Director::get().eventDispatcher().queueKeyReleased(key);
}

void HeadlessBackend::enterBackground() {
    // Null until launch() has run; the call then does nothing.
    if (app_) app_->onEnteredBackground();
}

void HeadlessBackend::enterForeground() {
    if (app_) app_->onEnteringForeground();
}

bool HeadlessBackend::drawFrame() {
    Director& director = Director::get();
    // The surface's own size wins over the constructor's, as the app may have set a different
    // surface.
    const Size frame = director.surface() ? director.surface()->frameSize() : frame_;
    const int width = static_cast<int>(std::lround(frame.width));
    const int height = static_cast<int>(std::lround(frame.height));
    if (width <= 0 || height <= 0) return false;
    Impl& m = *impl_;
    // The target is reused while the pixel size stays the same and rebuilt when it changes.
    if (!m.surface || m.surface->w != width || m.surface->h != height) {
        m.dropTarget();
        // RGBA32 means the bytes lie as R, G, B, A in memory on any byte order, which the raw copy
        // in renderFrame() needs.
        m.surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
        if (!m.surface) return false;
        m.sdl = SDL_CreateSoftwareRenderer(m.surface);
        if (!m.sdl) {
            // A surface left without its renderer would pass the size check on the next call, and
            // drawing would then use a null renderer.
            m.dropTarget();
            return false;
        }
        m.renderer = std::make_unique<SdlRenderer>(m.sdl);
        m.renderer->setSoftwareTarget(m.surface);
    }
    FrameDriver::draw(*m.renderer);
    // SDL may batch draw commands; the flush makes them reach the surface before its pixels are
    // read.
    SDL_RenderFlush(m.sdl);
    return true;
}

bool HeadlessBackend::renderFrame(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    if (!drawFrame()) return false;
    Impl& m = *impl_;
    width = m.surface->w;
    height = m.surface->h;
    // Four bytes a pixel with no gaps: 768 x 1366 needs 4,196,352 bytes.
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    SDL_LockSurface(m.surface);
    // Copied row by row because the surface's pitch may be larger than width * 4.
    for (int y = 0; y < height; ++y)
        std::memcpy(rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4,
                    static_cast<const std::uint8_t*>(m.surface->pixels) +
                        static_cast<std::size_t>(y) * static_cast<std::size_t>(m.surface->pitch),
                    static_cast<std::size_t>(width) * 4);
    SDL_UnlockSurface(m.surface);
    return true;
}

bool HeadlessBackend::saveScreenshot(const std::string& pngPath, std::string* error) {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!renderFrame(rgba, w, h)) {
        if (error) *error = std::string("cannot draw the frame: ") + SDL_GetError();
        return false;
    }
    // Borrows the pixels of `rgba` without copying, so `rgba` has to outlive `shot`; freeing
    // `shot` leaves them alone.
    SDL_Surface* shot =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!shot && error) *error = "cannot save " + pngPath + ": " + SDL_GetError();
    const bool ok = shot && savePngFile(shot, pngPath, error);
    if (shot) SDL_FreeSurface(shot);
    return ok;
}

}  // namespace eng
