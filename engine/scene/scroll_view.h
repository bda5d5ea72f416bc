// Scroll view: a clipped window (its content size, placed by its bottom-left corner) onto an
// inner container that the finger drags along one axis. Children go into innerContainer().
// A vertical view shows the top of its content when created and whenever the inner size is set.
#pragma once

#include <memory>

#include "engine/scene/node.h"

namespace eng {

class ScrollView : public Node {
public:
    enum class Direction { Horizontal, Vertical };
    static std::unique_ptr<ScrollView> create(Direction direction);
    explicit ScrollView(Direction direction);
    std::string_view typeName() const override { return "ScrollView"; }

    Direction direction() const { return direction_; }
    // Size of the scrolled content; never smaller than the view itself.
    void setInnerContainerSize(Size size);
    Size innerContainerSize() const;
    Node* innerContainer() const { return inner_; }
    void setBounceEnabled(bool enabled) { bounce_ = enabled; }
    bool isBounceEnabled() const { return bounce_; }
    // Inner container offset (bottom-left of the content relative to the view).
    Vec2 innerContainerPosition() const;
    void setInnerContainerPosition(Vec2 p);
    void jumpToTop();
    void jumpToLeft();
    bool isScrolling() const { return dragging_; }

    void setContentSize(Size s) override;
    void onEnter() override;
    void visit(Renderer& renderer, const Affine& parentWorld, std::uint8_t parentOpacity) override;

    // Called by buttons inside the view when a drag turns into a scroll.
    void beginDrag(Vec2 windowPoint);
    void dragTo(Vec2 windowPoint);
    void endDrag();

    // Tag of the spring-back action on the inner container.
    static constexpr int kBounceActionTag = 0x5c0f;

private:
    // Allowed range of the inner container's position along the scroll axis.
    float minOffset() const;
    float axisValue(Vec2 p) const;
    Vec2 withAxisValue(Vec2 p, float v) const;

    Direction direction_;
    Node* inner_ = nullptr;
    bool bounce_ = false;
    bool dragging_ = false;
    Vec2 lastDrag_;
};

}  // namespace eng
