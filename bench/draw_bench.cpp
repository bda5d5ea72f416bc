// Drawing 1,000 sprites through the engine (scene graph, sprite draw, batched SdlRenderer)
// against drawing the same quads with direct SDL_RenderGeometry calls, both on SDL's software
// renderer over a 768 x 1024 surface. The run ends with the engine / direct time ratio.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/game_bench_support.h"
#include "engine/assets/asset_paths.h"
#include "engine/backend/sdl/sdl_renderer.h"
#include "engine/base/random.h"
#include "engine/core/director.h"
#include "engine/core/frame_driver.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"

namespace {

constexpr int kWidth = 768, kHeight = 1024, kSprites = 1000, kPicture = 48;

// Position is the sprite's centre with y pointing up; rotation is in degrees, clockwise.
struct Placement {
    float x, y, rotation, scale;
};

// The same scattered sprites for both sides; every fourth one is turned.
const std::vector<Placement>& placements() {
    // Built on the first call and then shared, so both benchmarks draw one list; the fixed seed
    // makes it repeatable from run to run.
    static const std::vector<Placement> list = [] {
        eng::seedRandom(2024);
        std::vector<Placement> out;
        for (int i = 0; i < kSprites; ++i) {
            const float x = static_cast<float>(eng::randomInt(0, kWidth));
            const float y = static_cast<float>(eng::randomInt(0, kHeight));
            // Only every fourth sprite draws a random number here, so changing this condition
            // shifts all the values that follow it in the sequence.
            const float r = i % 4 == 0 ? static_cast<float>(eng::randomInt(0, 359)) : 0.0f;
            const float s = 0.5f + static_cast<float>(eng::randomUnit());
            out.push_back({x, y, r, s});
        }
        return out;
    }();
    return list;
}

std::vector<std::uint8_t> picturePixels() {
    std::vector<std::uint8_t> px(kPicture * kPicture * 4);
    for (int y = 0; y < kPicture; ++y)
        for (int x = 0; x < kPicture; ++x) {
            std::uint8_t* p = &px[static_cast<std::size_t>(y * kPicture + x) * 4];
            // The largest value is 47 * 5 = 235; a picture wider than 52 pixels would wrap the
            // byte.
            p[0] = static_cast<std::uint8_t>(x * 5);
            p[1] = static_cast<std::uint8_t>(y * 5);
            p[2] = 160;
            // Diagonal stripes of half alpha, so the picture is not fully opaque and blending
            // affects the result.
            p[3] = (x + y) % 7 == 0 ? 128 : 255;
        }
    return px;
}

// A picture file in a scratch asset folder, so the engine side loads it as a game would; the
// folder goes at the end of the run.
std::string scratchDir;
std::string scratchAssets() {
    static const std::string dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmora-draw-bench-XXXXXX").string();
        // mkdtemp writes the real name over the X's in place. On failure the current directory is
        // used and scratchDir stays empty, which keeps main from deleting it.
        if (!::mkdtemp(pattern.data())) return std::string(".");
        scratchDir = pattern;
        const std::filesystem::path d = pattern;
        std::vector<std::uint8_t> px = picturePixels();
        // The surface borrows the pixel memory instead of copying it, so px must outlive it;
        // SDL_FreeSurface leaves px alone.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), kPicture, kPicture, 32,
                                                            kPicture * 4, SDL_PIXELFORMAT_RGBA32);
        IMG_SavePNG(s, (d / "bench_sprite.png").string().c_str());
        SDL_FreeSurface(s);
        return d.string();
    }();
    return dir;
}

// A software renderer drawing into its own memory surface. The surface must stay declared first,
// because members are initialised in declaration order and the renderer is created from it.
struct Target {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ~Target() {
        // The renderer goes first, as it still refers to the surface.
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
};

// Mean wall-clock seconds per iteration, kept for main. The library may run a benchmark several
// times while it settles the iteration count, and the last run's value stays; zero means that side
// did not run.
double engineSeconds = 0, directSeconds = 0;
// The last frame of each side, to show both drew the same picture.
std::vector<std::uint8_t> engineFrame, directFrame;

// Copies whole rows by pitch. Both callers flush the renderer in their loop first, so the queued
// drawing has already reached the surface.
std::vector<std::uint8_t> copyPixels(SDL_Surface* s) {
    const auto* p = static_cast<const std::uint8_t*>(s->pixels);
    return std::vector<std::uint8_t>(
        p, p + static_cast<std::size_t>(s->pitch) * static_cast<std::size_t>(s->h));
}

// Builds the scene and draws one warm-up frame before timing, so the loop covers only the engine's
// draw path. The scene is stepped once and never again, so each iteration draws the same picture.
void BM_EngineSprites(benchmark::State& state) {
    eng::setAssetSearchPaths({scratchAssets()});
    eng::Director::reset();
    eng::Director& director = eng::Director::get();
    director.setDesignResolution({kWidth, kHeight}, eng::FitPolicy::FixedWidth);
    director.setSurface(std::make_unique<eng::Surface>("bench", eng::Size{kWidth, kHeight}));
    auto scene = eng::Scene::create();
    for (const Placement& p : placements()) {
        auto sprite = eng::Sprite::create("bench_sprite.png");
        sprite->setPosition(p.x, p.y);
        sprite->setRotation(p.rotation);
        sprite->setScale(p.scale);
        scene->addChild(std::move(sprite));
    }
    director.runWithScene(std::move(scene));
    eng::FrameDriver::step(1.0f / 60.0f);
    // Declared before the engine renderer, so it is destroyed after it and the SDL renderer
    // outlives its user.
    Target target;
    eng::SdlRenderer renderer(target.renderer);
    eng::FrameDriver::draw(renderer);  // textures made outside the timing
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        eng::FrameDriver::draw(renderer);
        // SDL queues render commands; without the flush the rasterising could fall outside the
        // iteration that asked for it.
        SDL_RenderFlush(target.renderer);
    }
    engineSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.counters["draw_calls"] = renderer.drawCallsThisFrame();
    engineFrame = copyPixels(target.surface);
    // The library multiplies this by the iteration count and divides by the time: 1,000 sprites at
    // 2 ms a frame show as 500,000 per second.
    state.counters["sprites_per_s"] = benchmark::Counter(
        static_cast<double>(kSprites), benchmark::Counter::kIsIterationInvariantRate);
    eng::Director::reset();
}
BENCHMARK(BM_EngineSprites)->Unit(benchmark::kMillisecond);

// The baseline: works out every corner by hand in each iteration and submits all the quads in one
// call. Texture creation and upload stay outside the timing, as on the engine side.
void BM_DirectSdlQuads(benchmark::State& state) {
    Target target;
    std::vector<std::uint8_t> px = picturePixels();
    SDL_Texture* texture = SDL_CreateTexture(target.renderer, SDL_PIXELFORMAT_RGBA32,
                                             SDL_TEXTUREACCESS_STATIC, kPicture, kPicture);
    SDL_UpdateTexture(texture, nullptr, px.data(), kPicture * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);  // the engine filters its textures too
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        SDL_SetRenderDrawColor(target.renderer, 0, 0, 0, 255);
        SDL_RenderClear(target.renderer);
        // Clearing keeps the capacity, so once the first iteration has grown the vectors to 4,000
        // vertices and 6,000 indices, later ones do not reallocate.
        vertices.clear();
        indices.clear();
        // The same corners the engine computes: centre, half size, clockwise turn, y flipped.
        for (const Placement& p : placements()) {
            const float h = kPicture * 0.5f * p.scale;
            // Negated because a positive angle turns counter-clockwise when y points up. At 90
            // degrees c is about 0 and s about -1, so the top-left corner (-h, h) moves to (h, h),
            // the top right.
            const float r = -p.rotation * 3.14159265f / 180.0f;
            const float c = std::cos(r), s = std::sin(r);
            // Each row is x, y, u, v. The bottom corners take v = 1, since texture rows run
            // downwards while y here runs upwards.
            const float corners[4][4] = {
                {-h, -h, 0, 1}, {h, -h, 1, 1}, {h, h, 1, 0}, {-h, h, 0, 0}};
            // Index of this quad's first vertex: the third sprite starts at 8, so its indices run
            // from 8 to 11.
            const int base = static_cast<int>(vertices.size());
            for (const auto& k : corners) {
                SDL_Vertex v;
                // Snaps to 1/64 pixel: 10.51 * 64 = 672.64 rounds to 673, giving 10.515625.
                // Subtracting from kHeight turns the upward y into SDL's downward one.
                v.position = {std::round((p.x + k[0] * c - k[1] * s) * 64.0f) / 64.0f,
                              std::round((kHeight - (p.y + k[0] * s + k[1] * c)) * 64.0f) / 64.0f};
                v.color = {255, 255, 255, 255};
                v.tex_coord = {k[2], k[3]};
                vertices.push_back(v);
            }
            // Split along the top-left to bottom-right diagonal, as the engine does: SDL's
            // software renderer copies such upright quads as rectangles.
            for (int i : {3, 2, 1, 3, 1, 0}) indices.push_back(base + i);
        }
        SDL_RenderGeometry(target.renderer, texture, vertices.data(),
                           static_cast<int>(vertices.size()), indices.data(),
                           static_cast<int>(indices.size()));
        SDL_RenderFlush(target.renderer);
    }
    directSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.counters["sprites_per_s"] = benchmark::Counter(
        static_cast<double>(kSprites), benchmark::Counter::kIsIterationInvariantRate);
    directFrame = copyPixels(target.surface);
    // Must happen before target goes out of scope, because destroying a renderer also frees its
    // textures.
    SDL_DestroyTexture(texture);
}
BENCHMARK(BM_DirectSdlQuads)->Unit(benchmark::kMillisecond);

}  // namespace

// Runs both benchmarks, then compares what they left in the globals. The scratch folder can go
// before the comparison, which needs only the copied frames and times.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!scratchDir.empty()) {
        // The error_code overload reports a failed removal through ec instead of throwing, so the
        // results are still printed.
        std::error_code ec;
        std::filesystem::remove_all(scratchDir, ec);
    }
    // A command-line filter can leave out one side; its frame is then empty and the comparison is
    // skipped.
    if (!engineFrame.empty() && engineFrame.size() == directFrame.size()) {
        std::size_t differ = 0;
        // Steps one four-byte pixel at a time and compares red, green and blue, not alpha. A
        // channel difference of 8 passes and 9 counts; the break counts a pixel once however many
        // channels differ.
        for (std::size_t i = 0; i < engineFrame.size(); i += 4)
            for (std::size_t k = 0; k < 3; ++k)
                if (std::abs(int{engineFrame[i + k]} - int{directFrame[i + k]}) > 8) {
                    ++differ;
                    break;
                }
        std::printf(
            "draw_bench: %.2f %% of the pixels differ between the two frames\n",
            100.0 * static_cast<double>(differ) / static_cast<double>(engineFrame.size() / 4));
    }
    // Both sides must have run, which also keeps the ratio from dividing by zero.
    if (engineSeconds > 0 && directSeconds > 0) {
        std::printf(
            "draw_bench: %d sprites, engine %.3f ms/frame, direct SDL %.3f ms/frame, ratio %.2f\n",
            kSprites, engineSeconds * 1e3, directSeconds * 1e3, engineSeconds / directSeconds);
        char note[120];
        std::snprintf(note, sizeof note, "%.3f ms against %.3f ms a frame of %d sprites",
                      engineSeconds * 1e3, directSeconds * 1e3, kSprites);
        // The goal is met up to a ratio of 1.2: 2.2 ms against 2.0 ms gives 1.10 and passes. The
        // table's own ratio column then shows 1.10 / 1.2 = 0.92.
        bench_support::reportGoal("engine drawing / direct SDL calls, same quads",
                                  {"ratio", engineSeconds / directSeconds, 1.2, "x", note});
        bench_support::printGoals();
    }
    return 0;
}
