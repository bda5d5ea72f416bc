// The play scene's two counters and what spends them: the hint count under the hint button
// (a hint marks the first unfound object with a burst) and the lives on their plate (a miss
// costs one). Both follow the store every frame, so a reward paid elsewhere shows at once.
#pragma once

#include <array>

#include "engine/base/check.h"
#include "engine/base/types.h"
#include "game/state/theme_catalogue.h"

namespace eng {
class Label;
class Node;
class ParticleSystem;
class Sprite;
}  // namespace eng

class PlayCounters {
public:
    static constexpr int kObjectCount = themes::kObjectsPerLevel;
    // Counts from this value on are shown as "∞".
    static constexpr int kInfiniteCount = 10001;

    // The hint count on owner at hintAt.
    void addHintLabel(eng::Node& owner, eng::Vec2 hintAt, int z);
    // The lives plate at plateAt and its count at livesAt, on owner.
    void addLives(eng::Node& owner, eng::Vec2 plateAt, eng::Vec2 livesAt, int z);

    // Spends a hint on the first of objects still tagged unfoundTag: a burst on it in
    // container. NoneLeft: no hint to spend (the caller offers more); NoTarget: all are found.
    enum class Hint { Given, NoneLeft, NoTarget };
    Hint useHint(const std::array<eng::Sprite*, kObjectCount>& objects, int unfoundTag,
                 eng::Node& container);
    // Spends a life; false when none is left.
    bool takeLife();
    // Both counts from the store.
    void refresh();
    // Whether a point (in the owner's space) lies on a counter or the lives plate.
    bool covers(eng::Vec2 point) const;

    // "%d " below kInfiniteCount, else "∞" at size 80 (never set back).
    static void showCount(eng::Label* label, int count);

    eng::Label* hintLabel() const { return hint_label; }
    eng::Label* livesLabel() const { return lives_label; }
    eng::ParticleSystem* hintEffect(int k) const { return eng::oneBased(hint_effect, k); }

private:
    eng::Label* hint_label = nullptr;
    eng::Sprite* lives_plate = nullptr;
    eng::Label* lives_label = nullptr;
    std::array<eng::ParticleSystem*, kObjectCount> hint_effect{};
};
