// The timed overlays before and after a level: title, a bar filling in steps of 3, all input
// blocked, then the play scene (entry) or the theme selection screen (exit).
#pragma once

#include <memory>

#include "engine/scene/layer.h"

class PlayArea_Enter_Loading : public eng::Layer {
public:
    static std::unique_ptr<PlayArea_Enter_Loading> create();
    bool init() override;
};

class PlayArea_Exit_Loading : public eng::Layer {
public:
    static std::unique_ptr<PlayArea_Exit_Loading> create();
    bool init() override;
};
