// Shared set-up of the game benchmarks: one launched game for the whole run, past the main
// menu's input lock, and a way to draw its current frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/backend/headless/headless_backend.h"
#include "engine/testing/test_driver.h"
#include "game/app/app_delegate.h"

namespace bench_support {

// Never destroyed: the driver resets the engine when it goes, which must not happen mid-run.
inline eng::TestDriver& launchedGame() {
    static eng::TestDriver* d = [] {
        auto* made = new eng::TestDriver();
        made->launch([] { return std::make_unique<AppDelegate>(); });
        made->advance(3.0);
        return made;
    }();
    return *d;
}

inline void drawFrame(eng::TestDriver& driver) {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    driver.backend().renderFrame(rgba, w, h);
}

}  // namespace bench_support
