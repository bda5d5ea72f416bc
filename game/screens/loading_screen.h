// The splash shown at launch: background and the growing, animated emblem for one second, then
// the main menu through a fade. It takes no input.
#pragma once

#include <memory>

#include "engine/scene/layer.h"
#include "game/screens/named_screen.h"

namespace eng {
class Sprite;
}

class Loading_Screen : public eng::Layer, public NamedScreen {
public:
    static constexpr std::string_view kScreenName = "Loading_Screen";
    std::string_view screenName() const override { return kScreenName; }
    static std::unique_ptr<eng::Scene> createScene();
    static std::unique_ptr<Loading_Screen> create();
    bool init() override;

    // One-shot timer: on to the main menu through a 1.0 s fade.
    void Replace_scene(float dt);

    // The emblem's full size: the mean of the two layout factors.
    float emblemScale() const { return (factorX_ + factorY_) / 2; }

private:
    float width_ = 0, height_ = 0;
    // Landscape windows use a 1024 x 768 frame for the emblem's size.
    float factorX_ = 1, factorY_ = 1;
    eng::Sprite* background_ = nullptr;
    eng::Sprite* emblem_ = nullptr;
};
