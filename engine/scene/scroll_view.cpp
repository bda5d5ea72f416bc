// Scroll view: inner container geometry, dragging with optional bounce, clipped drawing.
#include "engine/scene/scroll_view.h"

#include <algorithm>

#include "engine/actions/action.h"
#include "engine/core/event_listener.h"
#include "engine/render/renderer.h"

namespace eng {

namespace {
// Past an end, the content follows the finger at half speed, and springs back in this time.
constexpr float kElasticShare = 0.5f;
constexpr float kSpringBackSeconds = 0.3f;
}  // namespace

// Goes through createNode, which is given the direction for the constructor.
std::unique_ptr<ScrollView> ScrollView::create(Direction direction) {
    return createNode<ScrollView>(direction);
}

ScrollView::ScrollView(Direction direction) : direction_(direction) {
    setIgnoreAnchorForPosition(true);
    inner_ = addChild(Node::create());

    auto listener = TouchOneByOneListener::create();
    listener->swallowTouches = true;
    listener->onBegan = [this](Touch& t) {
        // Only the start of a touch is tested against the bounds; once claimed, the drag goes on
        // when the finger leaves the view.
        if (!isEffectivelyVisible() || !worldBoundingBox().contains(t.location)) return false;
        beginDrag(t.location);
        return true;
    };
    listener->onMoved = [this](Touch& t) { dragTo(t.location); };
    listener->onEnded = [this](Touch&) { endDrag(); };
    listener->onCancelled = [this](Touch&) { endDrag(); };
    addEventListener(std::move(listener));
}

float ScrollView::axisValue(Vec2 p) const {
    return direction_ == Direction::Horizontal ? p.x : p.y;
}

Vec2 ScrollView::withAxisValue(Vec2 p, float v) const {
    return direction_ == Direction::Horizontal ? Vec2{v, p.y} : Vec2{p.x, v};
}

// The lowest position, where the content's top or right edge meets the view's: a view of 300 and
// content of 1000 give -700. The other end is 0. Limiting the result to 0 keeps the range in
// order, as std::clamp requires.
float ScrollView::minOffset() const {
    const Size view = contentSize();
    const Size inner = inner_->contentSize();
    return direction_ == Direction::Horizontal ? std::min(0.0f, view.width - inner.width)
                                               : std::min(0.0f, view.height - inner.height);
}

void ScrollView::setInnerContainerSize(Size size) {
    const Size view = contentSize();
    inner_->setContentSize({std::max(size.width, view.width), std::max(size.height, view.height)});
    if (direction_ == Direction::Vertical) {
        jumpToTop();
    } else {
        // A horizontal view keeps its place, pulled into the new range if the content shrank.
        setInnerContainerPosition(inner_->position());
    }
}

Size ScrollView::innerContainerSize() const { return inner_->contentSize(); }

Vec2 ScrollView::innerContainerPosition() const { return inner_->position(); }

void ScrollView::setInnerContainerPosition(Vec2 p) {
    // Only the scroll axis moves; the other stays at 0. Clamped to the content.
    const float v = std::clamp(axisValue(p), minOffset(), 0.0f);
    inner_->setPosition(withAxisValue({0, 0}, v));
}

// A running spring-back is stopped first, or its next steps would move the content away again. In
// a horizontal view that is the only effect.
void ScrollView::jumpToTop() {
    inner_->stopActionByTag(kBounceActionTag);
    if (direction_ == Direction::Vertical) {
        inner_->setPosition(0, minOffset());
    }
}

void ScrollView::jumpToLeft() {
    inner_->stopActionByTag(kBounceActionTag);
    if (direction_ == Direction::Horizontal) inner_->setPosition(0, 0);
}

void ScrollView::setContentSize(Size s) {
    Node::setContentSize(s);
    // inner_ is null until the constructor has made it. Setting the same inner size again enlarges
    // the content to at least the new view size, and sends a vertical view back to its top.
    if (inner_) setInnerContainerSize(inner_->contentSize());
}

void ScrollView::onEnter() {
    Node::onEnter();
    // Drops a drag left unfinished when the view left the scene, so dragTo ignores moves until the
    // next beginDrag.
    dragging_ = false;
}

void ScrollView::visit(Renderer& renderer, const Affine& parentWorld, std::uint8_t parentOpacity) {
    // This return stands before pushClip, so each push below is matched by its pop.
    if (!isVisible() || scaleX() == 0.0f || scaleY() == 0.0f) return;
    const Size s = contentSize();
    const Rect clip =
        transformRect({0, 0, s.width, s.height}, parentWorld * nodeToParentTransform());
    renderer.pushClip(clip);
    Node::visit(renderer, parentWorld, parentOpacity);
    renderer.popClip();
}

void ScrollView::beginDrag(Vec2 windowPoint) {
    // Catches content that is still springing back; otherwise the action and the finger would both
    // set its position.
    inner_->stopActionByTag(kBounceActionTag);
    dragging_ = true;
    lastDrag_ = windowPoint;
}

void ScrollView::dragTo(Vec2 windowPoint) {
    if (!dragging_) return;
    // The finger's travel in the view's own space (the view may be scaled).
    const Vec2 delta = convertToNodeSpace(windowPoint) - convertToNodeSpace(lastDrag_);
    lastDrag_ = windowPoint;
    const float lo = minOffset();
    const float now = axisValue(inner_->position());
    // With lo at -700, now at -10 and a travel of 30, this gives 20, past the end. With bounce the
    // whole step is halved and next becomes 5; without it, next is clamped to 0.
    float next = now + axisValue(delta);
    if (bounce_) {
        // Past an end the content lags behind the finger.
        if (next > 0.0f || next < lo) next = now + axisValue(delta) * kElasticShare;
    } else {
        next = std::clamp(next, lo, 0.0f);
    }
    inner_->setPosition(withAxisValue(inner_->position(), next));
}

void ScrollView::endDrag() {
    if (!dragging_) return;
    dragging_ = false;
    const float now = axisValue(inner_->position());
    const float target = std::clamp(now, minOffset(), 0.0f);
    // Content within its range stays where it was let go; only content pulled past an end needs
    // the action below.
    if (target == now) return;
    auto back = act::easeBackOut(
        act::moveTo(kSpringBackSeconds, withAxisValue(inner_->position(), target)));
    // The tag is how beginDrag and the jump methods find this action to stop it.
    back->setTag(kBounceActionTag);
    inner_->runAction(std::move(back));
}

}  // namespace eng
