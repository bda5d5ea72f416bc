// The effects of a level in play, kept going for the frame benchmarks.
#pragma once

#include <vector>

#include "engine/scene/particle_system.h"
#include "engine/scene/sprite.h"
#include "engine/testing/test_driver.h"
#include "game/play/spot_diff.h"

namespace bench_support {

// Keeps the effects of a played level going: a find celebration where the found object was
// (found by a real tap; `celebrations` of them at once), and a hint effect over the next object,
// each restarted when it ends.
struct PlayEffects {
    eng::TestDriver& driver;
    Spot_Diff* scene;
    int celebrations = 1;
    int hinted = 0;
    // The celebrations running (a finished one stays in the scene, inactive).
    std::vector<eng::ParticleSystem*> bursts{};

    // False when the tap did not find the object.
    bool start() {
        // An object near the middle of the window, so the celebration is on screen.
        eng::Sprite* object = scene->object(5);
        driver.tap(eng::TestDriver::windowCentre(object));
        driver.frames(1);
        keepGoing();
        return object->tag() == Spot_Diff::kFoundTag;
    }
    // True when it restarted one.
    bool keepGoing() {
        bool restarted = false;
        if (bursts.empty() && celebrations == 1 && scene->lastParticle())
            bursts.push_back(scene->lastParticle());  // the find's own
        bursts.resize(static_cast<std::size_t>(celebrations), nullptr);
        for (eng::ParticleSystem*& burst : bursts) {
            if (burst && burst->isActive()) continue;
            scene->celebrate(0.0f);
            burst = scene->lastParticle();
            restarted = true;
        }
        eng::ParticleSystem* hint = hinted ? scene->hintEffect(hinted) : nullptr;
        if (!hint || !hint->isActive()) {
            scene->Hint_clicked(nullptr);
            for (int k = 1; k <= Spot_Diff::kObjectCount; ++k)
                if (scene->hintEffect(k) && scene->hintEffect(k)->isActive()) hinted = k;
            restarted = true;
        }
        return restarted;
    }
    int particles() const {
        int n = 0;
        for (const eng::ParticleSystem* burst : bursts) n += burst ? burst->particleCount() : 0;
        if (hinted && scene->hintEffect(hinted)) n += scene->hintEffect(hinted)->particleCount();
        return n;
    }
};

}  // namespace bench_support
