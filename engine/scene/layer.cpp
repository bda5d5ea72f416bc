/*
 * Builds window-sized container nodes: scenes, layers and colour-filled layers. The constructors
 * share one placement helper, which reads the window size from the Director at that moment. A
 * layer can also own one keyboard listener that passes keys to its virtual handlers, and a colour
 * layer draws its content area as a single quad.
 */
#include "engine/scene/layer.h"

#include "engine/core/director.h"
#include "engine/render/renderer.h"

namespace eng {

namespace {
// Scenes, layers and menus share this placement: by the corner, pivot at the centre, window-sized.
void makeWindowSized(Node& n) {
    n.setIgnoreAnchorForPosition(true);
    n.setAnchorPoint({0.5f, 0.5f});
    n.setContentSize(Director::get().winSize());
}
}  // namespace

std::unique_ptr<Scene> Scene::create() { return createNode<Scene>(); }

Scene::Scene() { makeWindowSized(*this); }

std::unique_ptr<Layer> Layer::create() { return createNode<Layer>(); }

Layer::Layer() { makeWindowSized(*this); }

void Layer::setTouchEnabled(bool enabled) { touchEnabled_ = enabled; }

void Layer::setKeypadEnabled(bool enabled) {
    // Without this return, enabling twice would attach a second listener and lose the pointer to
    // the first.
    if (enabled == keypadEnabled_) return;
    keypadEnabled_ = enabled;
    if (enabled) {
        auto listener = KeyboardListener::create();
        // The call is virtual, so a derived layer's override receives the key.
        listener->onKeyPressed = [this](KeyCode k) { onKeyPressed(k); };
        listener->onKeyReleased = [this](KeyCode k) { onKeyReleased(k); };
        // The listener is moved away; the raw pointer is kept only to remove it later.
        keypadListener_ = addEventListener(std::move(listener));
    } else if (keypadListener_) {
        removeEventListener(keypadListener_);
        keypadListener_ = nullptr;
    }
}

void Layer::onKeyReleased(KeyCode) {}
void Layer::onKeyPressed(KeyCode) {}

std::unique_ptr<LayerColor> LayerColor::create(Color4B color) {
    return createNode<LayerColor>(color);
}

std::unique_ptr<LayerColor> LayerColor::create(Color4B color, float width, float height) {
    auto layer = createNode<LayerColor>(color);
    // Replaces the window size that the constructor has set.
    if (layer) layer->setContentSize({width, height});
    return layer;
}

// Alpha goes into the node's opacity and not into color_, so setColor() leaves it alone; draw()
// uses the opacity it is handed.
LayerColor::LayerColor(Color4B color) : color_{color.r, color.g, color.b} { setOpacity(color.a); }

void LayerColor::draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) {
    const Size s = contentSize();
    if (opacity == 0 || s.width <= 0 || s.height <= 0) return;
    const Quad q{world.apply({0, 0}), world.apply({s.width, 0}), world.apply({s.width, s.height}),
                 world.apply({0, s.height})};
    renderer.drawQuad(q, {color_.r, color_.g, color_.b, opacity});
}

}  // namespace eng
