// The splash shown at launch: background and the growing, animated emblem for one second, then
// the main menu through a fade. It takes no input.
#pragma once

#include <memory>

#include "engine/scene/layer.h"

class Loading_Screen : public eng::Layer {
public:
    static std::unique_ptr<eng::Scene> createScene();
    static std::unique_ptr<Loading_Screen> create();
    bool init() override;

    // One-shot timer: on to the main menu.
    void Replace_scene(float dt);
};
