/*
 * Draws a sprite's picture cut off at a percentage of its width. setPercent() keeps the value
 * within 0 to 100, and draw() relies on that range.
 */
#include "engine/scene/loading_bar.h"

#include <algorithm>

#include "engine/render/image.h"
#include "engine/render/renderer.h"

namespace eng {

std::unique_ptr<LoadingBar> LoadingBar::create(const std::string& file, float percent) {
    auto bar = std::make_unique<LoadingBar>();
    bar->setTexture(file);
    bar->setPercent(percent);
    return bar;
}

void LoadingBar::setPercent(float percent) {
    // 150 becomes 100 and -5 becomes 0.
    percent_ = percent >= 0.0f ? std::min(percent, 100.0f) : 0.0f;  // NaN lands on 0 too
}

void LoadingBar::draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) {
    if (!image_ || opacity == 0 || percent_ <= 0.0f) return;
    // One fraction cuts both the quad and the source, so the picture is revealed and not squeezed:
    // at 25 percent, a 200-point bar with a 400-pixel picture draws 50 points from 100 pixels.
    const float f = percent_ / 100.0f;
    const Size s = contentSize();
    const float w = s.width * f;
    const Quad q{world.apply({0, 0}), world.apply({w, 0}), world.apply({w, s.height}),
                 world.apply({0, s.height})};
    renderer.drawImage(
        *image_,
        Rect{0, 0, static_cast<float>(image_->width()) * f, static_cast<float>(image_->height())},
        q, {color().r, color().g, color().b, opacity}, BlendMode::Alpha);
}

}  // namespace eng
