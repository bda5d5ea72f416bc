// Widget button: picture states, and the tap-or-scroll decision inside scroll views.
#include "engine/scene/button.h"

#include "engine/core/event_listener.h"
#include "engine/scene/scroll_view.h"

namespace eng {

std::unique_ptr<Button> Button::create(const std::string& normal, const std::string& pressed,
                                       const std::string& disabled) {
    return createNode<Button>(normal, pressed, disabled);
}

// The button holds one child sprite, picture_, which refreshPicture() reloads for each state. Its
// single touch listener runs onBegan first; pressedNow_ and handedOver_ then carry the state of
// that touch through the other callbacks.
Button::Button(const std::string& normal, const std::string& pressed, const std::string& disabled) {
    setAnchorPoint({0.5f, 0.5f});
    setCascadeOpacity(true);
    picture_ = addChild(Sprite::create());
    loadTextures(normal, pressed, disabled);

    auto listener = TouchOneByOneListener::create();
    listener->swallowTouches = true;
    listener->onBegan = [this](Touch& t) {
        if (!enabled_ || !isEffectivelyVisible() || !hitTest(t.location)) return false;
        // Looked up again at each touch, so the scroll view used is the one around the button at
        // that moment.
        scroller_ = enclosingScrollView();
        // Only the part of the button that the scroll view shows can be touched.
        if (scroller_ && !scroller_->worldBoundingBox().contains(t.location)) return false;
        handedOver_ = false;
        pressedNow_ = true;
        refreshPicture();
        return true;
    };
    listener->onMoved = [this](Touch& t) {
        // handedOver_ becomes true only where scroller_ was checked to be non-null, so no second
        // check is needed here or in the end and cancel callbacks.
        if (handedOver_) {
            scroller_->dragTo(t.location);
            return;
        }
        // Measures the straight distance from the touch's start, not the path travelled: 10 points
        // exactly is still a tap, 10.5 is a scroll. Without a scroll view the touch stays with the
        // button however far it goes.
        if (scroller_ && t.location.distance(t.startLocation) > kScrollThreshold) {
            // A drag: the scroll view takes the touch over and this one will not click.
            handedOver_ = true;
            pressedNow_ = false;
            refreshPicture();
            // The drag begins where the finger went down and moves to the present point at once,
            // so the view is also told of the travel below the threshold.
            scroller_->beginDrag(t.startLocation);
            scroller_->dragTo(t.location);
            return;
        }
        const bool inside = hitTest(t.location);
        if (inside != pressedNow_) {
            pressedNow_ = inside;
            refreshPicture();
        }
    };
    listener->onEnded = [this](Touch& t) {
        // Copied before the reset, because the flag still decides below between ending a drag and
        // clicking.
        const bool wasScroll = handedOver_;
        handedOver_ = false;
        pressedNow_ = false;
        refreshPicture();
        if (wasScroll) {
            scroller_->endDrag();
            return;
        }
        // The click comes last since its callback may replace the scene. click() tests enabled_
        // again, so a button disabled during the touch does not fire.
        if (hitTest(t.location)) click();
    };
    listener->onCancelled = [this](Touch&) {
        if (handedOver_) scroller_->endDrag();
        handedOver_ = false;
        pressedNow_ = false;
        refreshPicture();
    };
    addEventListener(std::move(listener));
}

void Button::loadTextures(const std::string& normal, const std::string& pressed,
                          const std::string& disabled) {
    normal_ = normal;
    pressed_ = pressed;
    disabled_ = disabled;
    // The button is as big as its normal picture.
    if (picture_->file() != normal_) picture_->setTexture(normal_);
    // The size must be read while the sprite holds the normal picture; refreshPicture() may swap
    // in the disabled or pressed one right after.
    setContentSize(picture_->contentSize());
    refreshPicture();
}

const std::string& Button::normalImage() const { return normal_; }

void Button::setEnabled(bool enabled) {
    enabled_ = enabled;
    refreshPicture();
}

void Button::onEnter() {
    Node::onEnter();
    // A touch under way when the button last left the scene must not leave it looking pressed.
    pressedNow_ = false;
    handedOver_ = false;
    refreshPicture();
}

void Button::click() {
    if (!enabled_ || !click_) return;
    // The callback may replace the button's scene: call a copy.
    ClickCallback cb = click_;
    cb(this);
}

void Button::setPictureScaleHint(float scale) { picture_->setPictureScaleHint(scale); }

ScrollView* Button::enclosingScrollView() const {
    // Walks up from the parent, so with nested scroll views the innermost takes the drag.
    for (Node* n = parent(); n; n = n->parent()) {
        if (auto* sv = dynamic_cast<ScrollView*>(n)) return sv;
    }
    return nullptr;
}

bool Button::hitTest(Vec2 windowPoint) const { return worldBoundingBox().contains(windowPoint); }

void Button::showPicture(const std::string& file) {
    if (picture_->file() != file) picture_->setTexture(file);
    // Position follows the button's size, not the size of the picture shown: on a 100 by 40 button
    // each state's picture is placed at (50, 20).
    const Size s = contentSize();
    picture_->setPosition(s.width / 2, s.height / 2);
}

// Disabled wins over pressed, and a state without a picture of its own falls back to the normal
// one.
void Button::refreshPicture() {
    if (!enabled_ && !disabled_.empty()) {
        showPicture(disabled_);
    } else if (pressedNow_ && !pressed_.empty()) {
        showPicture(pressed_);
    } else {
        showPicture(normal_);
    }
}

}  // namespace eng
