// The main menu: title, character, the swinging Play sprite, the settings column, the language
// button and the two daily buttons.
#pragma once

#include <memory>

#include "engine/scene/layer.h"

class Main_Screen : public eng::Layer {
public:
    static std::unique_ptr<eng::Scene> createScene();
    static std::unique_ptr<Main_Screen> create();
    bool init() override;
};
