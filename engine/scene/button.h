// Widget button: a picture that clicks. Anchor (0.5, 0.5). Inside a scroll view a drag scrolls
// the view (the button lets go of the touch once it travels past a small threshold) and a tap
// clicks. Buttons cascade their opacity to their picture.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/scene/sprite.h"

namespace eng {

class Button : public Node {
public:
    using ClickCallback = std::function<void(Node* sender)>;
    static std::unique_ptr<Button> create(const std::string& normal,
                                          const std::string& pressed = "",
                                          const std::string& disabled = "");
    Button(const std::string& normal, const std::string& pressed, const std::string& disabled);
    std::string_view typeName() const override { return "Button"; }

    void addClickEventListener(ClickCallback callback) { click_ = std::move(callback); }
    void loadTextures(const std::string& normal, const std::string& pressed,
                      const std::string& disabled = "");
    const std::string& normalImage() const;
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // Travel (design points) after which a touch inside a scroll view becomes a scroll.
    static constexpr float kScrollThreshold = 10.0f;

    void onEnter() override;
    // Fires the click callback (tests, scripts); a disabled button does not click.
    void click();
    // Forwarded to the picture (Sprite::setPictureScaleHint).
    void setPictureScaleHint(float scale);

private:
    class ScrollView* enclosingScrollView() const;
    bool hitTest(Vec2 windowPoint) const;
    void showPicture(const std::string& file);
    void refreshPicture();

    Sprite* picture_ = nullptr;
    std::string normal_, pressed_, disabled_;
    ClickCallback click_;
    bool enabled_ = true;
    // The touch in progress.
    bool pressedNow_ = false;
    bool handedOver_ = false;
    class ScrollView* scroller_ = nullptr;
};

}  // namespace eng
