// Turned pictures drawn by our own rasteriser into a software renderer's surface, against the
// same frames drawn by SDL's triangles: they must look the same (a pixel here and there on an
// edge may differ), keep their place among the other draws, and survive corners a broken
// effect file could give.
#include "engine/backend/sdl/software_quads.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/sdl/sdl_renderer.h"
#include "engine/render/image.h"
#include "render_fixture.h"

namespace eng::testing {
namespace {

constexpr int kSide = 160;
constexpr Color4B kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

// A software frame and the engine's renderer on it; `ours`: turned pictures go through our
// rasteriser, else through SDL's triangles.
struct Frame {
    explicit Frame(bool ours, PixelRect area = {}, Uint32 format = SDL_PIXELFORMAT_RGBA32) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, format);
        sdl = SDL_CreateSoftwareRenderer(surface);
        renderer = std::make_unique<SdlRenderer>(sdl);
        if (ours) renderer->setSoftwareTarget(surface);
        if (area.width > 0) renderer->setFrameArea(area);
        const float side = area.width > 0 ? static_cast<float>(area.width) : kSide;
        renderer->setViewport({side, side});
    }
    ~Frame() {
        renderer.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    const std::uint8_t* pixel(int x, int y) const {
        return static_cast<const std::uint8_t*>(surface->pixels) +
               static_cast<std::size_t>(y) * surface->pitch + static_cast<std::size_t>(x) * 4;
    }
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<SdlRenderer> renderer;
};

int difference(const Frame& a, const Frame& b, int x, int y) {
    int most = 0;
    for (int c = 0; c < 4; ++c)
        most = std::max(most, std::abs(a.pixel(x, y)[c] - b.pixel(x, y)[c]));
    return most;
}

// A sparkle: alpha falling off from the middle, red growing to the right and green downwards,
// so a picture drawn turned the wrong way or mirrored shows.
std::shared_ptr<Image> sparkle() {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const double d = std::hypot(x - 15.5, y - 15.5) / 16.0;
            const double a = std::clamp(1.2 - d, 0.0, 1.0);
            px.insert(px.end(),
                      {static_cast<std::uint8_t>(40 + 6 * x), static_cast<std::uint8_t>(40 + 6 * y),
                       200, static_cast<std::uint8_t>(std::lround(255 * a))});
        }
    return std::make_shared<Image>("sparkle", 32, 32, std::move(px));
}

// An opaque backdrop with a gradient, so blending shows what lies under a particle.
std::shared_ptr<Image> backdrop() {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            px.insert(px.end(), {static_cast<std::uint8_t>(16 * x), 90,
                                 static_cast<std::uint8_t>(16 * y), 255});
    return std::make_shared<Image>("backdrop", 16, 16, std::move(px));
}

// A particle's quad as the particle system makes it: centred, turned clockwise.
Quad turned(float cx, float cy, float size, float degrees) {
    const float r = -degrees * 3.14159265f / 180.0f, h = size / 2;
    const float c = std::cos(r) * h, s = std::sin(r) * h;
    const auto at = [&](float x, float y) { return Vec2{cx + x * c - y * s, cy + x * s + y * c}; };
    return {at(-1, -1), at(1, -1), at(1, 1), at(-1, 1)};
}

Quad box(float x, float y, float w, float h) {
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

struct Particle {
    float x, y, size, degrees;
    Color4B tint;
    BlendMode blend;
};

// Turned, tinted, faded, additive, quarter-turned, partly off every edge of the frame, upright;
// the last ones are drawn inside a clip that cuts them.
const std::vector<Particle> kParticles = {
    {30, 30, 40, 30, kWhite, BlendMode::Alpha},
    {80, 40, 26, 45, {255, 160, 60, 255}, BlendMode::Alpha},
    {120, 30, 34, 90, kWhite, BlendMode::Alpha},
    {40, 90, 50, 12.5f, {120, 255, 200, 140}, BlendMode::Alpha},
    {90, 100, 30, 200, {255, 255, 255, 90}, BlendMode::Additive},
    {100, 70, 44, 300, {200, 80, 255, 255}, BlendMode::Additive},
    {70, 80, 36, 75, {255, 200, 40, 200}, BlendMode::Premultiplied},
    {-6, 60, 30, 20, kWhite, BlendMode::Alpha},
    {150, 155, 36, 60, kWhite, BlendMode::Alpha},
    {60, -8, 28, 33, kWhite, BlendMode::Alpha},
    {158, 90, 24, 110, {255, 100, 100, 255}, BlendMode::Alpha},
    {3, 150, 60, 5, {100, 100, 255, 180}, BlendMode::Alpha},
    // Upright and tinted (a particle that does not spin): SDL stretches it as a copy.
    {50, 132, 30, 0, {255, 120, 200, 255}, BlendMode::Alpha},
    {125, 62, 23.5f, 0, {100, 200, 255, 160}, BlendMode::Additive},
    {22, 118, 37, 180, {255, 230, 120, 220}, BlendMode::Alpha},
    {157, 18, 30, 0, {120, 255, 120, 255}, BlendMode::Alpha},
    {118, 122, 40, 50, kWhite, BlendMode::Alpha},  // clipped from here on
    {92, 140, 30, 140, {255, 255, 255, 200}, BlendMode::Additive},
    {135, 110, 22, 17, kWhite, BlendMode::Alpha},
    {104, 128, 26, 0, {255, 160, 60, 255}, BlendMode::Alpha},
};
constexpr std::size_t kFirstClipped = 16;

// The backdrop, the particles (the last ones clipped) and an upright picture over some of
// them, so drawing out of order shows.
void drawScene(Frame& f, const Image& back, const Image& tex, bool particles) {
    f.renderer->beginFrame(kBlack);
    f.renderer->drawImage(back, {0, 0, 16, 16}, box(0, 0, kSide, kSide), kWhite, BlendMode::Alpha);
    for (std::size_t i = 0; i < kParticles.size() && particles; ++i) {
        const Particle& p = kParticles[i];
        if (i == kFirstClipped) f.renderer->pushClip({{100, 105}, {45, 40}});
        f.renderer->drawImage(tex, {0, 0, 32, 32}, turned(p.x, p.y, p.size, p.degrees), p.tint,
                              p.blend);
    }
    if (particles) f.renderer->popClip();
    f.renderer->drawImage(back, {0, 0, 16, 16}, box(70, 20, 20, 30), {255, 255, 255, 160},
                          BlendMode::Alpha);
    f.renderer->endFrame();
    SDL_RenderFlush(f.sdl);
}

class SoftwareQuadsTest : public RenderDataTest {};

TEST_F(SoftwareQuadsTest, TurnedTintedClippedParticlesLookAsSdlDrawsThem) {
    const auto back = backdrop();
    const auto tex = sparkle();
    struct Setup {
        PixelRect area;  // empty: the whole surface
        Uint32 format;
    };
    // A frame area inside the surface (a viewport away from the corner); surfaces laid out as
    // the headless one, with the channels the other way round, and without alpha.
    const Setup setups[] = {{{}, SDL_PIXELFORMAT_RGBA32},
                            {{12, 20, 130, 130}, SDL_PIXELFORMAT_RGBA32},
                            {{}, SDL_PIXELFORMAT_ARGB8888},
                            {{12, 20, 130, 130}, SDL_PIXELFORMAT_RGB888}};
    for (const Setup& setup : setups) {
        const PixelRect area = setup.area;
        SCOPED_TRACE(std::string(SDL_GetPixelFormatName(setup.format)) + " " +
                     std::to_string(area.width));
        Frame sdl(false, area, setup.format), ours(true, area, setup.format),
            bare(false, area, setup.format);
        // Twice: the second frame draws from pixels the first one kept.
        for (int pass = 0; pass < 2; ++pass) {
            drawScene(sdl, *back, *tex, true);
            drawScene(ours, *back, *tex, true);
        }
        drawScene(bare, *back, *tex, false);
        // Our rasteriser drew them: SDL was sent the backdrop and the picture over them only.
        EXPECT_LT(ours.renderer->drawCallsThisFrame(), sdl.renderer->drawCallsThisFrame());
        int covered = 0, differing = 0, most = 0;
        long total = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const int d = difference(sdl, ours, x, y);
                if (difference(sdl, bare, x, y) > 0 || difference(ours, bare, x, y) > 0) ++covered;
                differing += d > 40;
                total += d;
                most = std::max(most, d);
            }
        ASSERT_GT(covered, 4000);
        // Only edge pixels (a centre on one side or the other of an edge) may differ much, and
        // few of them; elsewhere a texel's boundary lands a fraction of a pixel aside (SDL cuts
        // corners to whole pixels), a few levels at most. A missing clip, a mirrored picture or
        // a blend without the alpha makes hundreds differ.
        EXPECT_LT(differing, covered / 100) << "largest difference " << most;
        EXPECT_LT(static_cast<double>(total) / covered, 6.0);
        // Nothing outside the frame area was touched.
        if (area.width > 0) {
            EXPECT_EQ(ours.pixel(5, 5)[0], 0);
            EXPECT_EQ(ours.pixel(kSide - 5, kSide - 5)[0], 0);
        }
    }
}

// What is left to SDL comes out exactly as SDL draws it: particles in an offscreen picture (a
// scene fading in), whose pixels cannot be reached, and tinted text at its own size, which SDL
// copies onto whole pixels.
TEST_F(SoftwareQuadsTest, WhatOurRasteriserCannotDoAsWellIsLeftToSdl) {
    const auto tex = sparkle();
    struct Case {
        const char* what;
        void (*draw)(SdlRenderer&, const Image&);
    };
    const Case cases[] = {
        {"particles offscreen",
         [](SdlRenderer& r, const Image& t) {
             r.beginOffscreen();
             for (const Particle& p : kParticles)
                 r.drawImage(t, {0, 0, 32, 32}, turned(p.x, p.y, p.size, p.degrees), p.tint,
                             p.blend);
             r.endOffscreen();
             r.drawOffscreen(200);
         }},
        {"tinted at its own size, between pixels",
         [](SdlRenderer& r, const Image& t) {
             r.drawImage(t, {0, 0, 32, 32}, box(20.5f, 30.25f, 32, 32), {90, 140, 255, 255},
                         BlendMode::Alpha);
             r.drawImage(t, {0, 0, 32, 32}, box(90.5f, 60.5f, 32, 32), {255, 255, 0, 128},
                         BlendMode::Additive);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame sdl(false), ours(true);
        for (Frame* f : {&sdl, &ours}) {
            f->renderer->beginFrame(kBlack);
            c.draw(*f->renderer, *tex);
            f->renderer->endFrame();
            SDL_RenderFlush(f->sdl);
        }
        int most = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) most = std::max(most, difference(sdl, ours, x, y));
        EXPECT_EQ(most, 0);
    }
}

// Corners a broken effect file could give: nothing is drawn where nothing sensible shows, and
// nothing crashes.
TEST_F(SoftwareQuadsTest, DegenerateAndWildCornersDrawNothingAndNeverCrash) {
    const auto tex = sparkle();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        Quad quad;
    };
    const Case cases[] = {
        {"zero size", turned(80, 80, 0, 30)},
        {"a line", {{10, 10}, {100, 100}, {100, 100}, {10, 10}}},
        {"off the frame", turned(-400, 80, 50, 30)},
        {"far below", turned(80, -1e6f, 50, 30)},
        {"millions of pixels", turned(80, 80, 1e9f, 30)},
        {"not a number", turned(nan, 80, 40, 30)},
        {"infinite", turned(80, 80, inf, 30)},
        {"one corner infinite", {{10, 10}, {-inf, 40}, {60, 60}, {30, 60}}},
    };
    Frame ours(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ours.renderer->beginFrame(kBlack);
        ours.renderer->drawImage(*tex, {0, 0, 32, 32}, c.quad, kWhite, BlendMode::Alpha);
        ours.renderer->endFrame();
        SDL_RenderFlush(ours.sdl);
        int lit = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) lit += ours.pixel(x, y)[0] != 0;
        EXPECT_EQ(lit, 0);
    }
}

// A particle far bigger than the frame (within reach of the arithmetic) still maps its texels
// right: the frame sees the middle of the picture, one texel.
TEST_F(SoftwareQuadsTest, AHugeTurnedParticleShowsTheMiddleOfItsPicture) {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < 4; ++i) px.insert(px.end(), {255, 0, 0, 255});
    px.insert(px.end(), {0, 255, 0, 255});  // the middle texel of 3 x 3
    for (int i = 0; i < 4; ++i) px.insert(px.end(), {255, 0, 0, 255});
    const auto tex = std::make_shared<Image>("nine", 3, 3, std::move(px));
    Frame ours(true);
    ours.renderer->beginFrame(kBlack);
    ours.renderer->drawImage(*tex, {0, 0, 3, 3}, turned(80, 80, 2e5f, 37), kWhite,
                             BlendMode::Alpha);
    ours.renderer->endFrame();
    for (int y = 0; y < kSide; y += 7)
        for (int x = 0; x < kSide; x += 7) {
            ASSERT_EQ(ours.pixel(x, y)[1], 255) << x << "," << y;
            ASSERT_EQ(ours.pixel(x, y)[0], 0) << x << "," << y;
        }
}

}  // namespace
}  // namespace eng::testing
