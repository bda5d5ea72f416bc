/*
 * Loads a picture through the image cache, sizes the node to it and draws it as one tinted quad
 * under the node's transform; without a picture, draw does nothing.
 */
#include "engine/scene/sprite.h"

#include <algorithm>

#include "engine/render/image.h"
#include "engine/render/renderer.h"

namespace eng {

std::unique_ptr<Sprite> Sprite::create(const std::string& file) {
    auto sprite = std::make_unique<Sprite>();
    sprite->setTexture(file);
    return sprite;
}

std::unique_ptr<Sprite> Sprite::create() { return std::make_unique<Sprite>(); }

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

Sprite::~Sprite() = default;

void Sprite::setTexture(const std::string& file) {
    // The name is kept even when the picture is missing, so callers can tell which one was asked.
    file_ = file;
    image_ = file.empty() ? nullptr : ImageCache::get().load(file);
    setContentSize(image_ ? image_->size() : Size{});
}

void Sprite::setPictureScaleHint(float scale) {
    // Zero, negative and NaN hints are ignored and the previous one stays; a hint of 2.5 is stored
    // as 1.
    if (scale > 0.0f) scaleHint_ = std::min(scale, 1.0f);
}

void Sprite::draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) {
    if (!image_ || opacity == 0) return;
    // Passed on at each draw that has something to show, so a hint set after setTexture still
    // reaches the image.
    image_->requestDecodeScale(scaleHint_);
    const Size s = contentSize();
    const Quad q{world.apply({0, 0}), world.apply({s.width, 0}), world.apply({s.width, s.height}),
                 world.apply({0, s.height})};
    renderer.drawImage(
        *image_,
        Rect{0, 0, static_cast<float>(image_->width()), static_cast<float>(image_->height())}, q,
        {tint_.r, tint_.g, tint_.b, opacity}, additive_ ? BlendMode::Additive : BlendMode::Alpha);
}

}  // namespace eng
