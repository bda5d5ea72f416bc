// Frame cost (steps 1 to 5, no drawing) of a scene of N nodes that each run an action for ever,
// as the celebration effects and animated menus do at scale.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/actions/action.h"
#include "engine/core/director.h"
#include "engine/core/frame_driver.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"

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

}  // namespace

BENCHMARK_MAIN();
