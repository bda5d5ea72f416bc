// Theme selection: a strip of sixteen theme tabs and the thirty levels of the selected theme.
#pragma once

#include <memory>

#include "engine/scene/layer.h"

class Theme_Screen : public eng::Layer {
public:
    static std::unique_ptr<eng::Scene> createScene();
    static std::unique_ptr<Theme_Screen> create();
    bool init() override;
};
