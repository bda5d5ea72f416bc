// Scene, Layer and LayerColor: window-sized nodes placed by their bottom-left corner; their
// anchor point (default the centre) is only the pivot of scaling and rotation.
#pragma once

#include <memory>

#include "engine/base/types.h"
#include "engine/core/event_listener.h"
#include "engine/scene/node.h"

namespace eng {

// The root of what is shown. Content size is the window (visible) size.
class Scene : public Node {
public:
    static std::unique_ptr<Scene> create();
    Scene();
    std::string_view typeName() const override { return "Scene"; }
};

// A window-sized container; game screens and popups derive from it.
class Layer : public Node {
public:
    static std::unique_ptr<Layer> create();
    Layer();
    std::string_view typeName() const override { return "Layer"; }

    // Switches the touch listeners attached to this layer on or off.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    bool acceptsTouches() const override { return touchEnabled_; }
    // Switches this layer's own key listener, which calls onKeyPressed() and onKeyReleased().
    // Other keyboard listeners attached to the layer are not affected.
    void setKeypadEnabled(bool enabled);
    bool isKeypadEnabled() const { return keypadEnabled_; }
    // Called for every released (pressed) key while the keypad is enabled. Does nothing here.
    virtual void onKeyReleased(KeyCode key);
    virtual void onKeyPressed(KeyCode key);

private:
    bool touchEnabled_ = true;
    bool keypadEnabled_ = false;
    KeyboardListener* keypadListener_ = nullptr;
};

// A layer filled with one colour; the colour's alpha is the layer's opacity.
class LayerColor : public Layer {
public:
    static std::unique_ptr<LayerColor> create(Color4B color);
    static std::unique_ptr<LayerColor> create(Color4B color, float width, float height);
    explicit LayerColor(Color4B color);
    std::string_view typeName() const override { return "LayerColor"; }

    void setColor(Color3B color) { color_ = color; }
    Color3B color() const { return color_; }
    void draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) override;

private:
    Color3B color_;
};

}  // namespace eng
