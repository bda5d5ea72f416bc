#include "engine/backend/sdl/sdl_renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "engine/render/image.h"
#include "render_fixture.h"

namespace eng::testing {
namespace {

// A square software frame, 100 x 100 unless a test asks for more, one pixel per point.
class SdlRendererTest : public RenderDataTest {
protected:
    void SetUp() override {
        RenderDataTest::SetUp();
        useFrame(100);
    }
    void TearDown() override {
        dropFrame();
        RenderDataTest::TearDown();
    }
    void useFrame(int side) {
        dropFrame();
        side_ = side;
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32);
        sdl_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(sdl_, nullptr);
        renderer_ = std::make_unique<SdlRenderer>(sdl_);
        renderer_->setViewport({static_cast<float>(side), static_cast<float>(side)});
    }
    void dropFrame() {
        renderer_.reset();
        if (sdl_) SDL_DestroyRenderer(sdl_);
        if (surface_) SDL_FreeSurface(surface_);
        sdl_ = nullptr;
        surface_ = nullptr;
    }
    // Window point (y up) to the frame's pixel.
    Color4B at(int x, int y) const {
        const auto* p =
            static_cast<const std::uint8_t*>(surface_->pixels) +
            static_cast<std::size_t>(side_ - 1 - y) * static_cast<std::size_t>(surface_->pitch) +
            static_cast<std::size_t>(x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    static Quad box(float x, float y, float w, float h) {
        return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    }
    static std::shared_ptr<Image> solid(Color4B c, int w = 4, int h = 4) {
        std::vector<std::uint8_t> px;
        for (int i = 0; i < w * h; ++i) px.insert(px.end(), {c.r, c.g, c.b, c.a});
        return std::make_shared<Image>("solid", w, h, std::move(px));
    }

    // Every pixel different: a 7 x 5 picture whose channels name the pixel's place.
    static std::shared_ptr<Image> numbered(std::uint8_t alpha) {
        std::vector<std::uint8_t> px;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                px.insert(px.end(), {static_cast<std::uint8_t>(30 * x),
                                     static_cast<std::uint8_t>(50 * y), 200, alpha});
        return std::make_shared<Image>("numbered", 7, 5, std::move(px));
    }
    // The largest difference of any channel between the frame and `other` (same size).
    int largestDifference(const SDL_Surface* other) const {
        int most = 0;
        for (int y = 0; y < 100; ++y)
            for (int i = 0; i < 400; ++i) {
                const auto at = [&](const SDL_Surface* s) {
                    return static_cast<const std::uint8_t*>(s->pixels)[y * s->pitch + i];
                };
                most = std::max(most, std::abs(at(surface_) - at(other)));
            }
        return most;
    }

    int side_ = 100;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
};

constexpr Color4B kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

TEST_F(SdlRendererTest, LowMemoryLetsGoOfTexturesTheLastFrameDidNotDraw) {
    auto shown = solid({255, 0, 0, 255});
    auto hidden = solid({0, 255, 0, 255});
    renderer_->beginFrame(kBlack);
    renderer_->drawImage(*shown, {0, 0, 4, 4}, box(0, 0, 4, 4), kWhite, BlendMode::Alpha);
    renderer_->drawImage(*hidden, {0, 0, 4, 4}, box(10, 0, 4, 4), kWhite, BlendMode::Alpha);
    renderer_->endFrame();
    renderer_->beginFrame(kBlack);
    renderer_->drawImage(*shown, {0, 0, 4, 4}, box(0, 0, 4, 4), kWhite, BlendMode::Alpha);
    renderer_->endFrame();
    ASSERT_EQ(renderer_->cachedTextures(), 2u);
    const std::uint64_t made = renderer_->texturesMade();
    renderer_->releaseMemory();
    EXPECT_EQ(renderer_->cachedTextures(), 1u);
    // The next frame draws both again; only the one let go is made again.
    renderer_->beginFrame(kBlack);
    renderer_->drawImage(*shown, {0, 0, 4, 4}, box(0, 0, 4, 4), kWhite, BlendMode::Alpha);
    renderer_->drawImage(*hidden, {0, 0, 4, 4}, box(10, 0, 4, 4), kWhite, BlendMode::Alpha);
    renderer_->endFrame();
    EXPECT_EQ(renderer_->texturesMade(), made + 1);
}

TEST_F(SdlRendererTest, ConsecutiveDrawsOfOneTextureAndBlendAreOneCall) {
    auto a = solid({255, 0, 0, 255});
    auto b = solid({0, 255, 0, 255});
    renderer_->beginFrame(kBlack);
    for (int i = 0; i < 50; ++i)
        renderer_->drawImage(*a, {0, 0, 4, 4}, box(i, 0, 1, 1), kWhite, BlendMode::Alpha);
    renderer_->endFrame();
    EXPECT_EQ(renderer_->drawCallsThisFrame(), 1);

    renderer_->beginFrame(kBlack);
    renderer_->drawImage(*a, {0, 0, 4, 4}, box(0, 0, 1, 1), kWhite, BlendMode::Alpha);
    renderer_->drawImage(*a, {0, 0, 4, 4}, box(1, 0, 1, 1), kWhite, BlendMode::Additive);  // blend
    renderer_->drawImage(*b, {0, 0, 4, 4}, box(2, 0, 1, 1), kWhite,
                         BlendMode::Additive);     // texture
    renderer_->drawQuad(box(3, 0, 1, 1), kWhite);  // none
    renderer_->drawQuad(box(4, 0, 1, 1), kWhite);
    renderer_->endFrame();
    EXPECT_EQ(renderer_->drawCallsThisFrame(), 4);
    EXPECT_EQ(renderer_->cachedTextures(), 2u);
}

TEST_F(SdlRendererTest, DrawsOfOneTextureJoinAcrossOthersOnlyWhereNothingBetweenOverlaps) {
    auto red = solid({255, 0, 0, 255});
    auto green = solid({0, 255, 0, 255});
    const Color4B r{255, 0, 0, 255}, g{0, 255, 0, 255};
    struct Case {
        const char* name;
        float greenX, greenW;  // drawn between two red pictures at 0 and 40, 10 wide
        bool clipSecond;       // the second red one under a clip of its own
        int calls;
    };
    const Case cases[] = {
        {"apart", 20, 10, false, 2},
        // The second red one joins the first, or the first moves after green.
        {"green under the second", 35, 10, false, 2},
        {"green over the first", 5, 10, false, 2},
        {"green over the first and under the second", 5, 40, false, 3},
        {"apart, the second clipped", 20, 10, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer_->beginFrame(kBlack);
        renderer_->drawImage(*red, {0, 0, 4, 4}, box(0, 0, 10, 10), kWhite, BlendMode::Alpha);
        renderer_->drawImage(*green, {0, 0, 4, 4}, box(c.greenX, 0, c.greenW, 10), kWhite,
                             BlendMode::Alpha);
        if (c.clipSecond) renderer_->pushClip({0, 0, 100, 50});
        renderer_->drawImage(*red, {0, 0, 4, 4}, box(40, 0, 10, 10), kWhite, BlendMode::Alpha);
        if (c.clipSecond) renderer_->popClip();
        renderer_->endFrame();
        EXPECT_EQ(renderer_->drawCallsThisFrame(), c.calls);
        EXPECT_EQ(at(2, 5), r);
        EXPECT_EQ(at(static_cast<int>(c.greenX) + 2, 5), g);  // over the first red one
        EXPECT_EQ(at(42, 5), r);  // the second red one, over green where they overlap
    }
}

TEST_F(SdlRendererTest, ADimmingBackdropOverTheFrameDarkensWhatLiesUnderIt) {
    // A menu under a popup: a backdrop, a see-through sign and an additive glow, then the
    // dimming picture (black, held at an opacity as the game does) and the popup over it.
    std::vector<std::uint8_t> px;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            px.insert(px.end(), {static_cast<std::uint8_t>(12 * x),
                                 static_cast<std::uint8_t>(12 * y), 140, 255});
    const auto backdrop = std::make_shared<Image>("backdrop", 20, 20, std::move(px));
    const auto sign = solid({250, 200, 40, 160});
    const auto glow = solid({90, 40, 200, 255});
    const auto black = solid({0, 0, 0, 255});
    const auto white = solid({255, 255, 255, 255});
    const auto popup = solid({30, 160, 90, 255});
    struct Case {
        const char* name;
        const Image* dim;
        Quad at;
        bool clipped, offscreen;
        bool folds;
    };
    const Case cases[] = {
        {"black over the frame", black.get(), box(0, 0, 100, 100), false, false, true},
        {"beyond the frame", black.get(), box(-10, -10, 120, 120), false, false, true},
        {"over half of it", black.get(), box(0, 0, 100, 50), false, false, false},
        {"under a clip", black.get(), box(0, 0, 100, 100), true, false, false},
        {"white", white.get(), box(0, 0, 100, 100), false, false, false},
        {"with an off-screen picture", black.get(), box(0, 0, 100, 100), false, true, false},
    };
    const Color4B dimTint{255, 255, 255, 150};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> plain;
        double plainSent = 0;
        for (const bool fold : {false, true}) {
            renderer_->setFoldsDimming(fold);
            for (int i = 0; i < 2; ++i) {  // the second frame knows every picture
                renderer_->beginFrame(kBlack);
                if (c.offscreen) renderer_->beginOffscreen();
                renderer_->drawImage(*backdrop, {0, 0, 20, 20}, box(0, 0, 100, 100), kWhite,
                                     BlendMode::Alpha);
                renderer_->drawImage(*sign, {0, 0, 4, 4}, box(10, 60, 50, 20), kWhite,
                                     BlendMode::Alpha);
                renderer_->drawImage(*glow, {0, 0, 4, 4}, box(40, 10, 30, 30),
                                     Color4B{255, 255, 255, 100}, BlendMode::Additive);
                if (c.offscreen) {
                    renderer_->endOffscreen();
                    renderer_->drawOffscreen(255);
                }
                if (c.clipped) renderer_->pushClip({0, 0, 100, 100});
                renderer_->drawImage(*c.dim, {0, 0, 4, 4}, c.at, dimTint, BlendMode::Alpha);
                if (c.clipped) renderer_->popClip();
                renderer_->drawImage(*popup, {0, 0, 4, 4}, box(20, 20, 30, 20), kWhite,
                                     BlendMode::Alpha);
                renderer_->endFrame();
            }
            const auto* p = static_cast<const std::uint8_t*>(surface_->pixels);
            if (!fold) {
                plain.assign(p, p + surface_->pitch * 100);
                plainSent = renderer_->screensSentThisFrame();
                continue;
            }
            int most = 0;
            for (std::size_t i = 0; i < plain.size(); ++i)
                most = std::max(most, std::abs(plain[i] - p[i]));
            const double saved = plainSent - renderer_->screensSentThisFrame();
            if (c.folds) {
                // SDL's software blending drops a fraction at each step; a window's GPU
                // comes within one level.
                EXPECT_LE(most, 3);
                EXPECT_GT(saved, 0.9);  // the backdrop's screen, less what the popup hides
            } else {
                EXPECT_EQ(most, 0);
                EXPECT_NEAR(saved, 0.0, 1e-9);
            }
        }
    }
    renderer_->setFoldsDimming(false);
}

TEST_F(SdlRendererTest, FramesDrawnOnlyWhereTheyChangedLookAsWhenDrawnWhole) {
    // Every pixel its own: channels name the pixel's place, a few levels from its neighbours'.
    const auto pattern = [](int w, int h, std::uint8_t alpha) {
        std::vector<std::uint8_t> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px.insert(px.end(), {static_cast<std::uint8_t>(x * 255 / w),
                                     static_cast<std::uint8_t>(y * 255 / h),
                                     static_cast<std::uint8_t>((x + y) * 255 / (w + h)), alpha});
        return std::make_shared<Image>("pattern", w, h, std::move(px));
    };
    const auto backdrop = pattern(100, 100, 255);
    const auto sprite = pattern(10, 10, 200);
    const auto half = pattern(48, 100, 255);
    const auto tall = pattern(20, 24, 255);
    const auto glass = pattern(30, 30, 160);
    const auto sign = solid({250, 200, 40, 120}, 40, 20);
    std::shared_ptr<Image> swapped = solid({20, 200, 90, 255}, 10, 10);
    const auto gradient = ImageCache::get().load("gradient.webp");  // 400 x 200
    ASSERT_NE(gradient, nullptr);
    const auto rect = [](const Image& i) {
        return Rect{0, 0, static_cast<float>(i.width()), static_cast<float>(i.height())};
    };
    const auto draw = [&](SdlRenderer& r, const Image& i, float x, float y) {
        r.drawImage(i, rect(i),
                    box(x, y, static_cast<float>(i.width()), static_cast<float>(i.height())),
                    kWhite, BlendMode::Alpha);
    };
    struct Case {
        const char* name;
        std::function<void(SdlRenderer&, int frame)> frame;
    };
    const Case cases[] = {
        {"a sprite moving over the backdrop",
         [&](SdlRenderer& r, int f) {
             draw(r, *backdrop, 0, 0);
             draw(r, *sprite, 10.0f + 3.0f * f, 40);
         }},
        {"a sprite moving under a see-through sign",
         [&](SdlRenderer& r, int f) {
             draw(r, *backdrop, 0, 0);
             draw(r, *sprite, 10.0f + 3.0f * f, 45);
             draw(r, *sign, 20, 40);
         }},
        {"two overlapping pictures trade places",
         [&](SdlRenderer& r, int f) {
             draw(r, *backdrop, 0, 0);
             if (f < 6) draw(r, *sprite, 30, 30);
             draw(r, *sign, 25, 28);
             if (f >= 6) draw(r, *sprite, 30, 30);
         }},
        {"a sprite that moves, then stays",
         [&](SdlRenderer& r, int f) {
             // Moving when the frame is kept, then still where it was then.
             draw(r, *backdrop, 0, 0);
             draw(r, *sprite, 30.0f + 5.0f * static_cast<float>(std::min(f, 2)), 40);
         }},
        {"a sprite that goes",
         [&](SdlRenderer& r, int f) {
             draw(r, *backdrop, 0, 0);
             if (f < 6) draw(r, *sprite, 60, 60);
             draw(r, *sign, 5, 5);
         }},
        {"the clear shows and changes colour",
         [&](SdlRenderer& r, int f) {
             draw(r, *sign, 10, 10);
             draw(r, *sprite, 10.0f + 2.0f * f, 60);
         }},
        {"a picture replaced by another at the same place",
         [&](SdlRenderer& r, int f) {
             draw(r, *backdrop, 0, 0);
             if (f == 6) swapped = solid({200, 30, 90, 255}, 10, 10);
             draw(r, *swapped, 50, 50);
         }},
        {"a clip that moves",
         [&](SdlRenderer& r, int f) {
             draw(r, *backdrop, 0, 0);
             r.pushClip({static_cast<float>(20 + f), 20, 30, 30});
             draw(r, *sign, 15, 25);
             r.popClip();
         }},
        {"a turned sprite",
         [&](SdlRenderer& r, int f) {
             draw(r, *backdrop, 0, 0);
             const float a = 0.2f * static_cast<float>(f), c = std::cos(a) * 7, s = std::sin(a) * 7;
             const Vec2 o{50, 50};
             r.drawImage(*sprite, rect(*sprite),
                         {{o.x - c + s, o.y - s - c},
                          {o.x + c + s, o.y + s - c},
                          {o.x + c - s, o.y + s + c},
                          {o.x - c - s, o.y - s + c}},
                         kWhite, BlendMode::Alpha);
         }},
        {"a sprite moving under a still turned picture",
         [&](SdlRenderer& r, int f) {
             // Drawn again where the sprite changed, the turned picture is cut across its
             // triangles.
             draw(r, *backdrop, 0, 0);
             draw(r, *sprite, 22.0f + 4.0f * f, 44);
             r.drawImage(*glass, rect(*glass), {{50, 22}, {78, 38}, {62, 66}, {34, 50}}, kWhite,
                         BlendMode::Alpha);
         }},
        {"most of the frame moves, then stops",
         [&](SdlRenderer& r, int f) {
             draw(r, *backdrop, static_cast<float>(std::min(f, 4) * 6 - 24), 0);
             draw(r, *sprite, 20, 20);
         }},
        {"a picture decoded again at its full size",
         [&](SdlRenderer& r, int f) {
             draw(r, *backdrop, 0, 0);
             if (f == 0) gradient->requestDecodeScale(0.25f);
             if (f == 6) gradient->requestDecodeScale(1.0f);
             r.drawImage(*gradient, {0, 0, 400, 200}, box(0, 0, 100, 50), kWhite, BlendMode::Alpha);
             draw(r, *sprite, 10.0f + 3.0f * f, 60);
         }},
        {"an opaque picture turned over a sprite beside it",
         [&](SdlRenderer& r, int f) {
             draw(r, *backdrop, 0, 0);
             // The sprite in a corner of the turned square's bounds, outside the square.
             draw(r, *sprite, 18.0f + static_cast<float>(f % 2), 18);
             r.drawImage(*backdrop, {0, 0, 100, 100}, {{50, 15}, {85, 50}, {50, 85}, {15, 50}},
                         kWhite, BlendMode::Alpha);
         }},
        {"a sprite across two opaque halves with a gap between",
         [&](SdlRenderer& r, int f) {
             // One batch of two quads; the clear shows in the gap.
             draw(r, *half, 0, 0);
             draw(r, *half, 52, 0);
             draw(r, *sprite, 40.0f + 2.0f * f, 30);
         }},
        {"a picture cut where its texture ends",
         [&](SdlRenderer& r, int f) {
             draw(r, *backdrop, 0, 0);
             // From its third row, at the top: a piece cut at its bottom edge works out a
             // texture coordinate that lands a hair past 1 in floats.
             r.drawImage(*tall, {0, 2, 20, 22}, box(40, 78, 20, 22), kWhite, BlendMode::Alpha);
             draw(r, *sprite, 38.0f + 2.0f * f, 72);
         }},
        {"the device is lost",
         [&](SdlRenderer& r, int f) {
             if (f == 6) r.graphicsReset(true);
             draw(r, *backdrop, 0, 0);
             draw(r, *sprite, 10.0f + 3.0f * f, 40);
         }},
    };
    SDL_Surface* plainSurface =
        SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* plainSdl = SDL_CreateSoftwareRenderer(plainSurface);
    ASSERT_NE(plainSdl, nullptr);
    for (const bool cut : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(cut ? "pieces cut" : "under clips");
            // Fresh renderers: what one case left kept is not the next one's.
            renderer_ = std::make_unique<SdlRenderer>(sdl_);
            renderer_->setViewport({100, 100});
            renderer_->setKeepsFrame(true);
            renderer_->setCutsChangedPieces(cut);
            SdlRenderer plain(plainSdl);
            plain.setViewport({100, 100});
            for (int f = 0; f < 12; ++f) {
                SCOPED_TRACE(f);
                const Color4B clear = f < 9 ? Color4B{10, 20, 30, 255} : Color4B{60, 10, 10, 255};
                // SDL refuses a whole draw over one texture coordinate past [0, 1], and says so.
                // After a swap the screen holds no picture to build on: what a frame leaves
                // undrawn shows this.
                SDL_FillRect(surface_, nullptr, SDL_MapRGBA(surface_->format, 255, 0, 255, 255));
                const std::string said = stderrOf([&] {
                    for (SdlRenderer* r : {renderer_.get(), &plain}) {
                        r->beginFrame(clear);
                        c.frame(*r, f);
                        r->endFrame();
                    }
                });
                EXPECT_EQ(said, "");
                // SDL's software renderer copies a cut piece from a source rectangle it rounds
                // itself, a texel aside at times: the backdrop's neighbours are 3 levels apart,
                // and anything stale or missing shows far more.
                EXPECT_LE(largestDifference(plainSurface), cut ? 3 : 0);
            }
            // Else the frames above were all drawn whole, and matched trivially.
            EXPECT_GE(renderer_->framesDrawnInPart(), 4u);
        }
    renderer_.reset();
    SDL_DestroyRenderer(plainSdl);
    SDL_FreeSurface(plainSurface);
}

TEST_F(SdlRendererTest, TintsBlendsAndMapsTheSourceRectangle) {
    auto marked = ImageCache::get().load("marked.webp");  // 40 x 20, red quarter on the left
    ASSERT_NE(marked, nullptr);
    renderer_->beginFrame({0, 0, 40, 255});
    // Only the blue part, stretched over 20 x 20.
    renderer_->drawImage(*marked, {20, 0, 20, 20}, box(0, 0, 20, 20), kWhite, BlendMode::Alpha);
    // The red part tinted to half its red, half opaque.
    renderer_->drawImage(*marked, {0, 5, 10, 10}, box(30, 0, 20, 20), {128, 255, 255, 128},
                         BlendMode::Alpha);
    // Additive green over blue.
    renderer_->drawQuad(box(60, 0, 20, 20), {0, 0, 255, 255});
    renderer_->drawImage(*solid({0, 200, 0, 255}), {0, 0, 4, 4}, box(60, 0, 20, 20), kWhite,
                         BlendMode::Additive);
    renderer_->endFrame();
    EXPECT_EQ(at(2, 2), (Color4B{0, 0, 255, 255}));
    EXPECT_EQ(at(18, 18), (Color4B{0, 0, 255, 255}));
    const Color4B half = at(40, 10);
    EXPECT_NEAR(half.r, 64, 3);
    EXPECT_NEAR(half.b, 20, 3);
    EXPECT_EQ(at(70, 10), (Color4B{0, 200, 255, 255}));
}

TEST_F(SdlRendererTest, AnUprightPictureAtItsOwnSizeIsCopiedRowForRow) {
    // Alternating white and black rows: a repeated or lost row shows at once (thin strokes such
    // as an underscore in the last row of rendered text went missing this way).
    constexpr int w = 45, h = 28;
    std::vector<std::uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t v = y % 2 == 0 ? 255 : 0;
            px.insert(px.end(), {v, v, v, 255});
        }
    const Image rows("rows", w, h, std::move(px));
    for (float x0 : {10.0f, 10.5f}) {
        SCOPED_TRACE(x0);
        renderer_->beginFrame({0, 0, 255, 255});
        renderer_->drawImage(rows, {0, 0, w, h}, box(x0, 20, w, h), kWhite, BlendMode::Alpha);
        renderer_->endFrame();
        for (int row = 0; row < h; ++row) {
            const int y = 20 + h - 1 - row;  // image row 0 is the top
            EXPECT_EQ(at(30, y).r, row % 2 == 0 ? 255 : 0) << "row " << row;
        }
        EXPECT_EQ(at(30, 19), (Color4B{0, 0, 255, 255}));
        EXPECT_EQ(at(30, 20 + h), (Color4B{0, 0, 255, 255}));
    }
}

TEST_F(SdlRendererTest, AMirroredPictureIsItsPictureMirroredPixelForPixel) {
    const auto picture = numbered(255);
    struct Case {
        const char* name;
        bool flipX, flipY;  // a negative x or y scale; both is half a turn
    };
    for (const Case& c : {Case{"across", true, false}, Case{"upside down", false, true},
                          Case{"half a turn", true, true}}) {
        SCOPED_TRACE(c.name);
        // Window box x 10..17, y 20..25; a mirrored quad has its corners in mirrored places.
        Quad q = box(10, 20, 7, 5);
        if (c.flipX) q = {q.br, q.bl, q.tl, q.tr};
        if (c.flipY) q = {q.tl, q.tr, q.br, q.bl};
        // The first frame takes SDL's flipped copy, the next a mirrored copy of the picture.
        for (int frame = 0; frame < 2; ++frame) {
            renderer_->beginFrame(kBlack);
            renderer_->drawImage(*picture, {0, 0, 7, 5}, q, kWhite, BlendMode::Alpha);
            renderer_->endFrame();
            for (int row = 0; row < 5; ++row)
                for (int x = 0; x < 7; ++x) {
                    const int sx = c.flipX ? 6 - x : x, sy = c.flipY ? 4 - row : row;
                    const Color4B want{static_cast<std::uint8_t>(30 * sx),
                                       static_cast<std::uint8_t>(50 * sy), 200, 255};
                    EXPECT_EQ(at(10 + x, 24 - row), want)
                        << "frame " << frame << " x " << x << " row " << row;
                }
            EXPECT_EQ(at(9, 22), kBlack);
            EXPECT_EQ(at(17, 22), kBlack);
        }
    }
}

// Opaque pictures are copied without blending, faded ones drawn from a copy with the opacity in
// its alpha, and stretched ones from a copy at their drawn size: the frame must look as SDL's own
// drawing of the same picture does.
TEST_F(SdlRendererTest, OpaqueFadedAndStretchedPicturesLookAsSdlDrawsThem) {
    SDL_Surface* expected = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* direct = SDL_CreateSoftwareRenderer(expected);
    ASSERT_NE(direct, nullptr);
    struct Case {
        const char* name;
        std::uint8_t pictureAlpha, opacity;
        float x, w, h;      // where and how large the 7 x 5 picture is drawn
        int tolerance;      // SDL's fast blend rounds a level or two apart from its modulation
        bool clip = false;  // a clip across the picture: SDL stretches only what shows
    };
    const Case cases[] = {
        {"opaque, stretched", 255, 255, 10, 61, 37, 0},
        {"opaque, stretched, off the frame's edge", 255, 255, 60, 61, 37, 0},
        {"opaque, stretched, clipped", 255, 255, 10, 61, 37, 0, true},
        {"opaque, own size", 255, 255, 10, 7, 5, 0},
        {"opaque at half opacity", 255, 128, 10, 61, 37, 2},
        {"see-through, stretched", 180, 255, 10, 61, 37, 0},
        {"see-through at opacity 150, stretched", 180, 150, 10, 61, 37, 2},
        {"see-through at opacity 150, stretched, clipped", 180, 150, 10.5f, 61, 37, 2, true},
        {"see-through at opacity 150, own size", 180, 150, 10, 7, 5, 2},
    };
    const SDL_Rect clip{30, 40, 20, 30};  // in frame pixels: window x 30..50, y 30..60
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = numbered(c.pictureAlpha);
        const Color4B under{90, 160, 20, 255};
        // Twice: a look held from one frame to the next takes the copy.
        for (int frame = 0; frame < 2; ++frame) {
            renderer_->beginFrame(under);
            if (c.clip) renderer_->pushClip({30, 30, 20, 30});
            renderer_->drawImage(*picture, {0, 0, 7, 5}, box(c.x, 20, c.w, c.h),
                                 {255, 255, 255, c.opacity}, BlendMode::Alpha);
            if (c.clip) renderer_->popClip();
            renderer_->endFrame();
        }

        SDL_RenderSetClipRect(direct, nullptr);
        SDL_SetRenderDrawColor(direct, under.r, under.g, under.b, under.a);
        SDL_RenderClear(direct);
        if (c.clip) SDL_RenderSetClipRect(direct, &clip);
        SDL_Texture* t =
            SDL_CreateTexture(direct, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 7, 5);
        SDL_UpdateTexture(t, nullptr, picture->pixels()->rgba.data(), 7 * 4);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureAlphaMod(t, c.opacity);
        const SDL_FRect d{c.x, 100 - 20 - c.h, c.w, c.h};
        SDL_RenderCopyF(direct, t, nullptr, &d);
        SDL_RenderFlush(direct);
        SDL_DestroyTexture(t);
        EXPECT_LE(largestDifference(expected), c.tolerance);
        EXPECT_NE(c.clip ? at(40, 40) : at(static_cast<int>(c.x) + 2, 22), under);  // drawn at all
    }
    // One picture at two opacities in each frame: each draw keeps its own.
    const auto picture = numbered(255);
    for (int frame = 0; frame < 3; ++frame) {
        renderer_->beginFrame(kBlack);
        renderer_->drawImage(*picture, {0, 0, 7, 5}, box(0, 0, 7, 5), {255, 255, 255, 100},
                             BlendMode::Alpha);
        renderer_->drawImage(*picture, {0, 0, 7, 5}, box(20, 0, 7, 5), {255, 255, 255, 200},
                             BlendMode::Alpha);
        renderer_->endFrame();
        EXPECT_NEAR(at(0, 4).b, 200 * 100 / 255, 2);
        EXPECT_NEAR(at(20, 4).b, 200 * 200 / 255, 2);
    }
    SDL_DestroyRenderer(direct);
    SDL_FreeSurface(expected);
}

TEST_F(SdlRendererTest, APictureWithSeeThroughRowsLooksAsWhenDrawnWhole) {
    // A frame around a window: 12 opaque rows, 20 see-through, 12 half see-through; and a tray:
    // 20 see-through rows, then 24 whose middle is opaque between see-through and half
    // see-through sides. Drawn as the pieces that show, upright or upside down (through its
    // mirrored copy, held two frames), each must look exactly as SDL draws the whole picture.
    constexpr int w = 40, h = 44;
    const auto picture = [&](const char* name, auto alphaAt) {
        std::vector<std::uint8_t> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px.insert(px.end(), {static_cast<std::uint8_t>(5 * x),
                                     static_cast<std::uint8_t>(5 * y), 90, alphaAt(x, y)});
        return std::make_shared<Image>(name, w, h, std::move(px));
    };
    const auto window = picture("window", [](int, int y) -> std::uint8_t {
        return y < 12 ? 255 : y < 32 ? 0 : 128;
    });
    const auto tray = picture("tray", [](int x, int y) -> std::uint8_t {
        if (y < 20 || x < 3 || x >= 37) return 0;
        return x < 6 || x >= 34 ? 128 : 255;
    });
    const Color4B under{200, 30, 60, 255};
    for (const auto& [framed, upsideDown] : {std::pair{window, false}, std::pair{window, true},
                                             std::pair{tray, false}, std::pair{tray, true}}) {
        SCOPED_TRACE(framed->name() + (upsideDown ? " upside down" : " upright"));
        const Quad q = upsideDown ? Quad{{20, 30 + h}, {20 + w, 30 + h}, {20 + w, 30}, {20, 30}}
                                  : box(20, 30, w, h);
        for (int i = 0; i < 3; ++i) {
            renderer_->beginFrame(under);
            renderer_->drawImage(*framed, {0, 0, w, h}, q, kWhite, BlendMode::Alpha);
            renderer_->endFrame();
        }
        EXPECT_GE(renderer_->drawCallsThisFrame(), 2);  // drawn in pieces

        SDL_Surface* expected =
            SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_Renderer* direct = SDL_CreateSoftwareRenderer(expected);
        ASSERT_NE(direct, nullptr);
        SDL_SetRenderDrawColor(direct, under.r, under.g, under.b, under.a);
        SDL_RenderClear(direct);
        SDL_Texture* t =
            SDL_CreateTexture(direct, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
        SDL_UpdateTexture(t, nullptr, framed->pixels()->rgba.data(), w * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        const SDL_Rect d{20, 100 - 30 - h, w, h};
        SDL_RenderCopyEx(direct, t, nullptr, &d, 0, nullptr,
                         upsideDown ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
        SDL_RenderFlush(direct);
        EXPECT_EQ(largestDifference(expected), 0);
        // The see-through part shows what is under it.
        EXPECT_EQ(at(25, upsideDown ? 30 + 15 : 30 + h - 15), under);
        SDL_DestroyTexture(t);
        SDL_DestroyRenderer(direct);
        SDL_FreeSurface(expected);
    }
}

TEST_F(SdlRendererTest, TheClearFillsOnlyWhatNoOpaquePictureCovers) {
    const auto opaque = solid({0, 0, 255, 255}, 10, 10);
    const auto seeThrough = solid({0, 0, 255, 128}, 10, 10);
    const Color4B clear{200, 30, 60, 255};
    struct Case {
        const char* name;
        const Image* picture;
        Quad at;
        double screensSent;  // the clear's part and the picture's
    };
    const Case cases[] = {
        {"an opaque picture over the whole frame", opaque.get(), box(0, 0, 100, 100), 1.0},
        {"an opaque picture over the lower half", opaque.get(), box(0, 0, 100, 50), 1.0},
        {"a see-through picture over the whole frame", seeThrough.get(), box(0, 0, 100, 100), 2.0},
        {"an opaque picture off the frame", opaque.get(), box(120, 0, 100, 100), 1.0},
        {"an opaque picture reaching past the left edge", opaque.get(), box(-50, 0, 100, 100), 1.5},
        // Drawn under a second copy of itself over the whole frame: never sent.
        {"a picture a later opaque one hides", opaque.get(), box(20, 20, 50, 50), 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Once drawn, the picture is known opaque or not. Something else in the frame before:
        // every pixel the picture leaves must be cleared.
        for (const Color4B before : {kWhite, Color4B{0, 255, 0, 255}}) {
            renderer_->beginFrame(before);
            renderer_->endFrame();
            renderer_->beginFrame(clear);
            renderer_->drawImage(*c.picture, {0, 0, 10, 10}, c.at, kWhite, BlendMode::Alpha);
            if (c.at.bl.x == 20)
                renderer_->drawImage(*opaque, {0, 0, 10, 10}, box(0, 0, 100, 100), kWhite,
                                     BlendMode::Alpha);
            renderer_->endFrame();
        }
        EXPECT_NEAR(renderer_->screensSentThisFrame(), c.screensSent, 1e-6);
        for (const auto& [x, y] : {std::pair{5, 5}, std::pair{95, 95}, std::pair{5, 95}}) {
            const bool inside =
                (x >= c.at.bl.x && x < c.at.br.x && y >= c.at.bl.y && y < c.at.tl.y) ||
                c.at.bl.x == 20;
            const Color4B want = !inside                     ? clear
                                 : c.picture == opaque.get() ? Color4B{0, 0, 255, 255}
                                                             : at(x, y);
            EXPECT_EQ(at(x, y), want) << x << ", " << y;
        }
    }
}

TEST_F(SdlRendererTest, NestedClipsIntersectAndPopBack) {
    renderer_->beginFrame(kBlack);
    renderer_->pushClip({10, 10, 50, 50});
    renderer_->pushClip({40, 40, 50, 50});  // together: 40..60
    renderer_->drawQuad(box(0, 0, 100, 100), {255, 0, 0, 255});
    renderer_->popClip();
    renderer_->drawQuad(box(0, 0, 100, 30), {0, 255, 0, 255});  // 10..60 x 10..30
    renderer_->popClip();
    renderer_->pushClip({0, 0, 0, 0});
    renderer_->drawQuad(box(0, 0, 100, 100), kWhite);  // an empty clip shows nothing
    renderer_->popClip();
    renderer_->endFrame();
    EXPECT_EQ(at(50, 50), (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(at(35, 50), kBlack);
    EXPECT_EQ(at(65, 50), kBlack);
    EXPECT_EQ(at(20, 20), (Color4B{0, 255, 0, 255}));
    EXPECT_EQ(at(5, 20), kBlack);
    EXPECT_EQ(at(80, 80), kBlack);
}

TEST_F(SdlRendererTest, TextureFollowsARedecodedPicture) {
    auto gradient = ImageCache::get().load("gradient.webp");  // 400 x 200, red grows to the right
    ASSERT_NE(gradient, nullptr);
    gradient->requestDecodeScale(0.1f);
    renderer_->beginFrame(kBlack);
    renderer_->drawImage(*gradient, {0, 0, 400, 200}, box(0, 0, 100, 50), kWhite, BlendMode::Alpha);
    renderer_->endFrame();
    EXPECT_LT(gradient->pixelWidth(), 60);
    const Color4B small = at(90, 25);
    gradient->requestDecodeScale(1.0f);
    renderer_->beginFrame(kBlack);
    renderer_->drawImage(*gradient, {0, 0, 400, 200}, box(0, 0, 100, 50), kWhite, BlendMode::Alpha);
    renderer_->endFrame();
    EXPECT_EQ(gradient->pixelWidth(), 400);
    // Same place, same look: the reduced decode maps onto the full picture's coordinates.
    EXPECT_NEAR(at(90, 25).r, small.r, 8);
    EXPECT_NEAR(at(90, 25).r, 230, 12);
    EXPECT_NEAR(at(5, 25).r, 5, 12);
}

TEST_F(SdlRendererTest, ABigTurnedPictureKeepsItsQuartersWhereTheyBelong) {
    // A 1024-texel picture drawn 1100 pixels across and turned: one triangle of it is past what
    // SDL's software blitter can interpolate (it read outside the picture: a garbled picture or
    // a crash), so the renderer draws it in smaller pieces.
    constexpr int n = 1024;
    const Color4B quarters[4] = {{255, 0, 0, 255},       // top left
                                 {0, 255, 0, 255},       // top right
                                 {0, 0, 255, 255},       // bottom left
                                 {255, 255, 255, 255}};  // bottom right
    std::vector<std::uint8_t> px;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const Color4B c = quarters[(y < n / 2 ? 0 : 2) + (x < n / 2 ? 0 : 1)];
            px.insert(px.end(), {c.r, c.g, c.b, c.a});
        }
    const Image picture("quarters", n, n, std::move(px));
    useFrame(1600);
    const Vec2 c{800, 800};
    for (float degrees : {30.0f, 90.0f, 200.0f}) {
        SCOPED_TRACE(degrees);
        const float r = degrees * 3.14159265f / 180.0f, cs = std::cos(r), sn = std::sin(r);
        // Clockwise turn of a point given from the picture's centre (y up).
        auto place = [&](float x, float y) { return c + Vec2{x * cs + y * sn, y * cs - x * sn}; };
        const float h = 550;
        renderer_->beginFrame(kBlack);
        renderer_->drawImage(picture, {0, 0, n, n},
                             {place(-h, -h), place(h, -h), place(h, h), place(-h, h)}, kWhite,
                             BlendMode::Alpha);
        renderer_->endFrame();
        const Vec2 probes[4] = {place(-h / 2, h / 2), place(h / 2, h / 2), place(-h / 2, -h / 2),
                                place(h / 2, -h / 2)};
        for (int q = 0; q < 4; ++q) {
            // Across each quarter, not only at its middle: a wrapped band spoils a stripe.
            for (float k : {-0.8f, -0.4f, 0.0f, 0.4f, 0.8f}) {
                const Vec2 p = probes[q] + (place(h / 2 * k, -h / 2 * k) - c);
                EXPECT_EQ(at(static_cast<int>(p.x), static_cast<int>(p.y)), quarters[q])
                    << "quarter " << q << " at " << k;
            }
        }
    }
}

// The full-size theme screen under a small budget once decoded 48 pictures a frame, forever.
TEST_F(SdlRendererTest, ACurrentTextureNeverCausesADecode) {
    auto a = ImageCache::get().load("marked.webp");
    auto b = ImageCache::get().load("marked.png");
    auto gradient = ImageCache::get().load("gradient.webp");
    ASSERT_TRUE(a && b && gradient);
    ImageCache::get().setBudget(4000);  // room for one picture's pixels, not two
    const auto frame = [&] {
        renderer_->beginFrame(kBlack);
        renderer_->drawImage(*a, {0, 0, 40, 20}, box(0, 0, 40, 20), kWhite, BlendMode::Alpha);
        renderer_->drawImage(*b, {0, 0, 40, 20}, box(0, 50, 40, 20), kWhite, BlendMode::Alpha);
        renderer_->drawImage(*gradient, {0, 0, 400, 200}, box(50, 0, 50, 25), kWhite,
                             BlendMode::Alpha);
        renderer_->endFrame();
        return ImageCache::get().decodeCount();
    };
    gradient->requestDecodeScale(0.1f);
    // The first frame decodes each (a picture evicted before its texture was made, again).
    const std::size_t first = frame();
    EXPECT_LE(ImageCache::get().decodedBytes(), 4000u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(frame(), first);
    EXPECT_EQ(renderer_->cachedTextures(), 3u);
    // A drawer wanting more detail than the texture has makes it stale, once (with room for the
    // full picture: one larger than the whole budget is refused).
    ImageCache::get().setBudget(400'000);
    gradient->requestDecodeScale(1.0f);
    EXPECT_EQ(frame(), first + 1);
    EXPECT_EQ(gradient->pixelWidth(), 400);
    EXPECT_EQ(frame(), first + 1);
}

TEST_F(SdlRendererTest, ATextureTakesThePixelsAndALostDeviceDecodesThemAgain) {
    auto webp = ImageCache::get().load("marked.webp");
    auto png = ImageCache::get().load("marked.png");
    auto gradient = ImageCache::get().load("gradient.webp");
    ASSERT_TRUE(webp && png && gradient);
    const auto frame = [&](bool withGradient) {
        renderer_->beginFrame(kBlack);
        renderer_->drawImage(*webp, {0, 0, 40, 20}, box(0, 0, 40, 20), kWhite, BlendMode::Alpha);
        renderer_->drawImage(*png, {0, 0, 40, 20}, box(0, 50, 40, 20), kWhite, BlendMode::Alpha);
        if (withGradient)
            renderer_->drawImage(*gradient, {0, 0, 400, 200}, box(50, 0, 50, 25), kWhite,
                                 BlendMode::Alpha);
        renderer_->endFrame();
    };
    const auto shot = [&] {
        const auto* p = static_cast<const std::uint8_t*>(surface_->pixels);
        return std::vector<std::uint8_t>(p, p + surface_->pitch * side_);
    };
    frame(false);
    const std::vector<std::uint8_t> first = shot();
    const std::size_t decodes = ImageCache::get().decodeCount();
    // Drawn as their textures are for a while, only the textures hold the pictures.
    for (int i = 0; i < 40; ++i) frame(false);
    EXPECT_EQ(ImageCache::get().decodedCount(), 0u);
    EXPECT_EQ(ImageCache::get().decodeCount(), decodes);
    // The device lost its textures: the pictures are decoded again and the frame is the same.
    renderer_->graphicsReset(true);
    frame(false);
    EXPECT_EQ(ImageCache::get().decodeCount(), decodes + 2);
    EXPECT_EQ(shot(), first);
    // Shown shrunk, the software renderer keeps the pixels for its stretched copy: however long
    // it is shown so, nothing is decoded again.
    for (int i = 0; i < 40; ++i) frame(true);
    EXPECT_EQ(ImageCache::get().decodeCount(), decodes + 3);
    EXPECT_EQ(ImageCache::get().decodedCount(), 1u);
}

TEST_F(SdlRendererTest, TexturesAreBoundedByBytesAndGoWithTheirPicture) {
    auto a = solid({255, 0, 0, 255}, 10, 10);  // 400 bytes each
    auto b = solid({0, 255, 0, 255}, 10, 10);
    auto c = solid({0, 0, 255, 255}, 10, 10);
    renderer_->setTextureBudget(1000);
    const auto frame = [&](std::vector<const Image*> images) {
        renderer_->beginFrame(kBlack);
        float x = 0;
        for (const Image* i : images) {
            renderer_->drawImage(*i, {0, 0, 10, 10}, box(x, 0, 10, 10), kWhite, BlendMode::Alpha);
            x += 10;
        }
        renderer_->endFrame();
    };
    frame({a.get()});
    frame({b.get()});
    EXPECT_EQ(renderer_->textureBytes(), 800u);
    frame({c.get()});  // a, the least recently drawn, goes
    EXPECT_EQ(renderer_->cachedTextures(), 2u);
    EXPECT_EQ(renderer_->textureBytes(), 800u);
    // What one frame draws stays for that frame, even past the bound.
    frame({a.get(), b.get(), c.get()});
    EXPECT_EQ(renderer_->cachedTextures(), 3u);
    EXPECT_EQ(at(25, 5), (Color4B{0, 0, 255, 255}));
    // A picture that is gone takes its texture with it.
    a.reset();
    b.reset();
    frame({c.get()});
    EXPECT_EQ(renderer_->cachedTextures(), 1u);
    EXPECT_EQ(renderer_->textureBytes(), 400u);
}

// A frame that meets undecoded pictures hands them to the workers and draws them at its end:
// the frame must come out as a warm one does, clips and offscreen passes in their places.
TEST_F(SdlRendererTest, PicturesDecodedOnWorkerThreadsDrawAsWarmOnes) {
    auto gradient = ImageCache::get().load("gradient.webp");
    auto marked = ImageCache::get().load("marked.webp");
    auto dot = ImageCache::get().load("dot.png");
    ASSERT_TRUE(gradient && marked && dot);
    auto red = solid({255, 0, 0, 255});
    const auto draw = [&] {
        renderer_->beginFrame(kBlack);
        renderer_->drawQuad(box(0, 0, 100, 100), {20, 20, 90, 255});
        renderer_->drawImage(*red, {0, 0, 4, 4}, box(0, 0, 30, 30), kWhite, BlendMode::Alpha);
        renderer_->drawImage(*gradient, {0, 0, 400, 200}, box(0, 10, 100, 50), kWhite,
                             BlendMode::Alpha);
        renderer_->pushClip({10, 10, 40, 40});
        renderer_->drawImage(*marked, {0, 0, 40, 20}, box(0, 20, 80, 40), kWhite, BlendMode::Alpha);
        renderer_->drawQuad(box(0, 0, 100, 30), {0, 200, 0, 128});
        renderer_->popClip();
        renderer_->beginOffscreen();
        renderer_->drawImage(*dot, {0, 0, 16, 16}, box(50, 50, 40, 40), kWhite,
                             BlendMode::Additive);
        renderer_->endOffscreen();
        renderer_->drawOffscreen(128);
        renderer_->drawImage(*red, {0, 0, 4, 4}, box(70, 0, 30, 30), {255, 255, 255, 100},
                             BlendMode::Alpha);
        renderer_->endFrame();
        const auto* p = static_cast<const std::uint8_t*>(surface_->pixels);
        return std::vector<std::uint8_t>(p, p + surface_->pitch * surface_->h);
    };
    const std::size_t before = ImageCache::get().decodeCount();
    const std::vector<std::uint8_t> cold = draw();
    EXPECT_EQ(ImageCache::get().decodeCount(), before + 3);
    const std::vector<std::uint8_t> warm = draw();
    EXPECT_EQ(ImageCache::get().decodeCount(), before + 3);
    EXPECT_TRUE(cold == warm);
}

}  // namespace
}  // namespace eng::testing
