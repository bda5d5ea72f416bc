// Frame cost (steps 1 to 5, no drawing) of a scene of N nodes that each run an action for ever,
// as the celebration effects and animated menus do at scale; and one simulation step of the
// game's particle effects, per particle.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/game_bench_support.h"

#include "engine/actions/action.h"
#include "engine/assets/asset_paths.h"
#include "engine/core/director.h"
#include "engine/core/frame_driver.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"
#include "engine/scene/particle_system.h"

namespace {

void buildScene(int count) {
    using namespace eng;
    Director::reset();
    Director& d = Director::get();
    d.setSurface(std::make_unique<Surface>("bench", Size{768, 1024}));
    auto scene = Scene::create();
    for (int i = 0; i < count; ++i) {
        auto n = Node::create();
        n->setPosition(static_cast<float>(i % 768), static_cast<float>(i / 768));
        n->runAction(act::repeatForever(act::sequence(
            act::rotateBy(0.5f, 90.0f), act::scaleTo(0.25f, 1.5f), act::scaleTo(0.25f, 1.0f))));
        scene->addChild(std::move(n));
    }
    d.runWithScene(std::move(scene));
    // Past the first frame, so every action is in its steady state.
    FrameDriver::step(1.0f / 60.0f);
}

void BM_StepFrame(benchmark::State& state) {
    buildScene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        eng::FrameDriver::step(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["nodes"] = static_cast<double>(state.range(0));
    eng::Director::reset();
}
BENCHMARK(BM_StepFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One 1/60 s step of full, emitting systems of the game's own effects (ExplodingRing is the
// radius-mode one, Tool_Completion a gravity-mode one), with the time per live particle.
void BM_ParticleStep(benchmark::State& state, const std::string& file, bool radius) {
    eng::setAssetSearchPaths({VELMORA_ASSET_DIR});
    std::vector<std::unique_ptr<eng::ParticleSystem>> systems;
    for (int i = 0; i < 16; ++i) {
        auto system = eng::ParticleSystem::create(file);
        if (!system) {
            state.SkipWithError(("cannot load " + file).c_str());
            return;
        }
        system->setDuration(-1.0f);
        systems.push_back(std::move(system));
    }
    // Until the systems are full: emission and deaths balance.
    for (int i = 0; i < 600; ++i)
        for (auto& s : systems) s->update(1.0f / 60.0f);
    long particles = 0;
    const auto start = bench_support::Clock::now();
    for (auto _ : state) {
        for (auto& s : systems) {
            s->update(1.0f / 60.0f);
            particles += s->particleCount();
        }
    }
    const double seconds = bench_support::secondsSince(start);
    const double nsPerParticle = particles > 0 ? seconds * 1e9 / static_cast<double>(particles) : 0;
    state.counters["particles"] =
        static_cast<double>(particles) / static_cast<double>(state.iterations());
    state.counters["ns_per_particle"] = nsPerParticle;
    if (radius)
        bench_support::reportGoal("particle step, radius mode (" + file + ")",
                                  {"per particle", nsPerParticle, 20.0, "ns", ""});
}
BENCHMARK_CAPTURE(BM_ParticleStep, radius, std::string("ExplodingRing.plist"), true);
BENCHMARK_CAPTURE(BM_ParticleStep, gravity, std::string("Tool_Completion.plist"), false);

}  // namespace

VELMORA_BENCH_MAIN();
