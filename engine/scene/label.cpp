/*
 * Shows text by measuring it at once and rendering it only when drawn. Every change of text or
 * size goes through relayout(), which updates the content size and drops the old picture. The next
 * visible draw() renders a new one for the current pixel density and keeps it until the text, font
 * size or density changes.
 */
#include "engine/scene/label.h"

#include <algorithm>
#include <cmath>

#include "engine/core/director.h"
#include "engine/render/font.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"

namespace eng {

std::unique_ptr<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile,
                                            float fontSize, TextAlignment align) {
    return std::make_unique<Label>(text, fontFile, fontSize, align);
}

Label::Label(std::string text, std::string fontFile, float fontSize, TextAlignment align)
    : text_(std::move(text)), fontFile_(std::move(fontFile)), fontSize_(fontSize), align_(align) {
    setAnchorPoint({0.5f, 0.5f});
    relayout();
}

Label::~Label() = default;

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setFontSize(float size) {
    if (size == fontSize_) return;
    fontSize_ = size;
    relayout();
}

// The text is rendered white and tinted when drawn, so a colour change costs nothing.
void Label::setTextColor(Color3B color) { color_ = color; }

// Layout code can read the right content size straight after a change, before anything is drawn.
void Label::relayout() {
    setContentSize(measureText(fontFile_, fontSize_, text_));
    rendered_.reset();
    dirty_ = true;
}

void Label::draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) {
    const Size s = contentSize();
    if (opacity == 0 || s.width <= 0 || s.height <= 0) return;
    // Rendered at the frame's pixel density so large frames get crisp text.
    const float density = std::clamp(Director::get().contentScale(), 1.0f, 4.0f);
    // The font size is multiplied by the density: size 20 at density 2 renders at 40. A content
    // scale of 0.5 counts as 1 and one of 6 as 4.
    if (dirty_ || density != renderedDensity_) {
        // Cleared before the result is known, so text that gives no picture is not rendered again
        // on each frame.
        dirty_ = false;
        renderedDensity_ = density;
        rendered_ =
            renderText(fontFile_, fontSize_ * density, text_, Color3B{}, static_cast<int>(align_));
    }
    if (!rendered_) return;
    // The quad is in design points while the source rectangle is in rendered pixels, so a higher
    // density adds detail without making the text larger.
    const Quad q{world.apply({0, 0}), world.apply({s.width, 0}), world.apply({s.width, s.height}),
                 world.apply({0, s.height})};
    renderer.drawImage(
        *rendered_,
        Rect{0, 0, static_cast<float>(rendered_->width()), static_cast<float>(rendered_->height())},
        q, {color_.r, color_.g, color_.b, opacity}, BlendMode::Alpha);
}

}  // namespace eng
