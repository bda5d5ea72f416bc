// Loading bar: a picture shown from its left edge up to `percent` of its width.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/sprite.h"

namespace eng {

class LoadingBar : public Sprite {
public:
    static std::unique_ptr<LoadingBar> create(const std::string& file, float percent = 0.0f);
    std::string_view typeName() const override { return "LoadingBar"; }

    // Clamped to 0..100.
    void setPercent(float percent);
    float percent() const { return percent_; }

    void draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) override;

private:
    float percent_ = 0.0f;
};

}  // namespace eng
