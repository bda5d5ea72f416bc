// The play scene of a daily challenge level.
#pragma once

#include <memory>

#include "engine/scene/layer.h"

class DailyChallenge_Spot_Diff : public eng::Layer {
public:
    static std::unique_ptr<eng::Scene> createScene();
    static std::unique_ptr<DailyChallenge_Spot_Diff> create();
};
