// Node: geometry, tree, actions, timers, listeners, drawing and lifecycle.
//
// Sections: geometry and transforms, appearance, tree, actions, timers, input, drawing,
// lifecycle.
#include "engine/scene/node.h"

#include <algorithm>

#include "engine/actions/action.h"
#include "engine/actions/action_manager.h"
#include "engine/base/check.h"
#include "engine/core/director.h"
#include "engine/core/event_dispatcher.h"
#include "engine/core/event_listener.h"
#include "engine/core/scheduler.h"
#include "engine/scene/layer.h"

namespace eng {

namespace {
// One counter for the whole process: siblings compare by it, so any increasing value works.
std::uint64_t nextArrival = 0;
// Main thread only, as the tree itself.
std::uint64_t treeChanges = 0;
}  // namespace

std::uint64_t Node::treeVersion() { return treeChanges; }

std::unique_ptr<Node> Node::create() { return createNode<Node>(); }

Node::Node() = default;

Node::~Node() {
    // Destruction counts as a tree change, so an order worked out under an older version is not
    // reused with a pointer to this node in it.
    ++treeChanges;
    // Nothing may fire on a destroyed node. During Director::reset() the subsystems go with the
    // director, so there is nothing left to tell.
    if (Director* d = Director::peek()) {
        // The subsystems know this node and its listeners by raw pointer, so they are told before
        // the members go. Children still owned here are destroyed after this body and run the same
        // clean-up for themselves.
        d->scheduler().unscheduleAllForTarget(this);
        d->actionManager().removeAllForTarget(this);
        for (auto& l : listeners_) d->eventDispatcher().forgetListener(l.get());
    }
}

// --- Geometry and transforms ------------------------------------------------------------------

void Node::setPosition(Vec2 p) { position_ = p; }
void Node::setAnchorPoint(Vec2 normalized) { anchor_ = normalized; }
void Node::setContentSize(Size s) { contentSize_ = s; }
void Node::setScale(float s) { scaleX_ = scaleY_ = s; }
void Node::setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
}
void Node::setScaleX(float sx) { scaleX_ = sx; }
void Node::setScaleY(float sy) { scaleY_ = sy; }
void Node::setRotation(float degrees) { rotation_ = degrees; }
void Node::setIgnoreAnchorForPosition(bool ignore) { ignoreAnchor_ = ignore; }

// Factors apply from right to left: the pivot moves to the origin, then come scaling, rotation and
// the move into place. With position (100, 50), size 40 x 20, a centred anchor and scale 2, the
// corner (0, 0) becomes (-20, -10), then (-40, -20), then (60, 30). Ignoring the anchor moves the
// pivot to (120, 60), and that corner lands at (80, 40).
Affine Node::nodeToParentTransform() const {
    const Vec2 pivot{anchor_.x * contentSize_.width, anchor_.y * contentSize_.height};
    // Nodes placed by their corner put the pivot at position + pivot instead of at position.
    const Vec2 at = ignoreAnchor_ ? position_ + pivot : position_;
    Affine t = Affine::translation(at.x, at.y);
    if (rotation_ != 0.0f) t = t * Affine::rotation(rotation_);
    if (scaleX_ != 1.0f || scaleY_ != 1.0f) t = t * Affine::scaling(scaleX_, scaleY_);
    if (pivot.x != 0.0f || pivot.y != 0.0f) t = t * Affine::translation(-pivot.x, -pivot.y);
    return t;
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    // Each ancestor multiplies from the left, as its transform applies after those below it.
    // Nothing is cached, so the result is current but costs one step per level.
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

// This needs a non-zero scale on the node and on its ancestors; a flattened transform has no
// inverse.
Affine Node::worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }

Vec2 Node::convertToNodeSpace(Vec2 windowPoint) const {
    return worldToNodeTransform().apply(windowPoint);
}

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const {
    return nodeToWorldTransform().apply(nodePoint);
}

// Only the node's own content size counts; children reaching outside it do not enlarge the box.
Rect Node::boundingBox() const {
    return transformRect({0, 0, contentSize_.width, contentSize_.height}, nodeToParentTransform());
}

Rect Node::worldBoundingBox() const {
    return transformRect({0, 0, contentSize_.width, contentSize_.height}, nodeToWorldTransform());
}

// --- Appearance -------------------------------------------------------------------------------

void Node::setOpacity(std::uint8_t opacity) { opacity_ = opacity; }

bool Node::isEffectivelyVisible() const {
    for (const Node* n = this; n; n = n->parent_) {
        // The same test as in visit(), so what is not drawn can also be left out of hit tests.
        // Opacity plays no part, and a node outside a scene can still pass.
        if (!n->visible_ || n->scaleX_ == 0.0f || n->scaleY_ == 0.0f) return false;
    }
    return true;
}

// --- Tree -------------------------------------------------------------------------------------

void Node::setLocalZOrder(int z) {
    if (localZ_ == z) return;
    localZ_ = z;
    ++treeChanges;
    // Only marks the order as stale; the parent sorts at its next children() call, so several
    // changes cost one sort. arrival_ stays as it was, so ties still follow insertion order.
    if (parent_) parent_->orderDirty_ = true;
}

void Node::addChildNode(std::unique_ptr<Node> child, int localZ, bool setTag, int tag) {
    if (!ENG_CHECK(child, "addChild of nothing")) return;
    if (!ENG_CHECK(!child->parent_, "addChild of a node that already has a parent")) {
        // Its parent owns it: letting this pointer delete it would leave the parent dangling.
        (void)child.release();
        return;
    }
    Node* raw = child.get();
    raw->parent_ = this;
    raw->localZ_ = localZ;
    if (setTag) raw->tag_ = tag;
    raw->arrival_ = nextArrival++;
    ++treeChanges;
    owned_.push_back(std::move(child));
    ordered_.push_back(raw);
    orderDirty_ = true;
    // Entering comes last, when the child is already linked, owned and listed, so its onEnter()
    // can use its parent or even remove itself. Under a parent that is not running, it waits for
    // the parent's own onEnter().
    if (running_) raw->onEnter();
}

void Node::removeChild(Node* child) {
    // A null pointer or another node's child is ignored, so a repeated removal does no harm.
    if (!child || child->parent_ != this) return;
    auto it = std::find_if(owned_.begin(), owned_.end(),
                           [child](const std::unique_ptr<Node>& n) { return n.get() == child; });
    if (it == owned_.end()) return;
    // Ownership moves to a local first; erasing the slot would otherwise destroy the child before
    // its onExit() runs.
    std::unique_ptr<Node> taken = std::move(*it);
    ++treeChanges;
    owned_.erase(it);
    ordered_.erase(std::find(ordered_.begin(), ordered_.end(), child));
    // parent_ is still set during onExit(), so an override can reach its parent and scene, though
    // the child is already gone from the parent's list.
    if (child->running_) child->onExit();
    child->parent_ = nullptr;
    // A handler may be running on this node right now: it goes at the end of the frame.
    Director::get().deferDestruction(std::move(taken));
}

void Node::removeAllChildren() {
    // removeChild() edits the list and may run game code through onExit(). A node that code has
    // removed already is skipped by the parent check, and its pointer is still good because
    // destruction is deferred.
    const std::vector<Node*> copy = children();
    for (Node* c : copy) removeChild(c);
}

void Node::removeFromParent() {
    if (parent_) parent_->removeChild(this);
}

// Looks at direct children only, and the first in drawing order wins a shared tag. Untagged
// children carry -1, so asking for -1 finds the first of those.
Node* Node::getChildByTag(int tag) const {
    for (Node* c : children()) {
        if (c->tag_ == tag) return c;
    }
    return nullptr;
}

void Node::sortChildren() const {
    std::sort(ordered_.begin(), ordered_.end(), [](const Node* a, const Node* b) {
        // std::sort does not keep equal elements in order, so the arrival number settles ties. It
        // is unique per insertion, which makes the order fully determined.
        if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
        return a->arrival_ < b->arrival_;
    });
    orderDirty_ = false;
}

const std::vector<Node*>& Node::children() const {
    if (orderDirty_) sortChildren();
    return ordered_;
}

Scene* Node::scene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    // The topmost ancestor need not be a Scene: for a detached subtree the cast gives nullptr.
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// --- Actions ----------------------------------------------------------------------------------

Action* Node::runAction(std::unique_ptr<Action> action) {
    if (!ENG_CHECK(action, "runAction of no action")) return nullptr;
    Action* raw = action.get();
    // The node owns the action, while the manager is given only the raw pointer. The action is
    // started before it is registered there.
    actions_.push_back(std::move(action));
    raw->start(this);
    Director::get().actionManager().add(this, raw);
    return raw;
}

void Node::releaseAction(Action* action) {
    auto it =
        std::find_if(actions_.begin(), actions_.end(),
                     [action](const std::unique_ptr<Action>& a) { return a.get() == action; });
    if (it == actions_.end()) return;
    std::unique_ptr<Action> taken = std::move(*it);
    actions_.erase(it);
    // The action may be the one running now, so the manager takes it over instead of it being
    // destroyed here. stop() is not called on this path; stopAction() does that itself.
    Director::get().actionManager().retire(std::move(taken));
}

void Node::stopAction(Action* action) {
    auto it =
        std::find_if(actions_.begin(), actions_.end(),
                     [action](const std::unique_ptr<Action>& a) { return a.get() == action; });
    if (it == actions_.end()) return;
    // The order matters: the manager forgets the action first, stop() then runs while this node
    // still owns it, and only then is ownership handed on.
    Director::get().actionManager().remove(action);
    action->stop();
    releaseAction(action);
}

// Re-reads the list on each pass instead of iterating, as stopAction() shortens it. An action
// added from within a stop() is therefore stopped too.
void Node::stopAllActions() {
    while (!actions_.empty()) stopAction(actions_.back().get());
}

void Node::stopActionByTag(int tag) {
    if (Action* a = getActionByTag(tag)) stopAction(a);
}

Action* Node::getActionByTag(int tag) const {
    for (const auto& a : actions_) {
        if (a->tag() == tag) return a.get();
    }
    return nullptr;
}

std::size_t Node::numberOfRunningActions() const { return actions_.size(); }

// --- Timers -----------------------------------------------------------------------------------

void Node::schedule(std::function<void(float)> callback, std::string key, float interval,
                    unsigned repeat, float delay) {
    // A node outside the running scene keeps its timers paused until it enters.
    Director::get().scheduler().schedule(std::move(callback), this, interval, repeat, delay,
                                         !running_, std::move(key));
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, std::string key) {
    // A repeat count of 0 means a single firing. With no delay either, the zero interval makes it
    // fire on the next frame.
    schedule(std::move(callback), std::move(key), 0.0f, 0, delay);
}

// Keys are looked up together with this node as the target, so two nodes can use the same key
// independently.
void Node::unschedule(std::string_view key) { Director::get().scheduler().unschedule(key, this); }

void Node::unscheduleAll() { Director::get().scheduler().unscheduleAllForTarget(this); }

bool Node::isScheduled(std::string_view key) const {
    return Director::get().scheduler().isScheduled(key, this);
}

// --- Input ------------------------------------------------------------------------------------

void Node::addListener(std::unique_ptr<EventListener> listener) {
    if (!listener) return;
    listener->node_ = this;
    // Listeners count as tree shape as well, so an order worked out earlier is seen to be
    // outdated.
    ++treeChanges;
    listeners_.push_back(std::move(listener));
}

void Node::removeEventListener(EventListener* listener) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [listener](const auto& l) { return l.get() == listener; });
    if (it == listeners_.end()) return;
    std::unique_ptr<EventListener> taken = std::move(*it);
    listeners_.erase(it);
    ++treeChanges;
    // The back pointer is cleared because the retired listener may outlive this node.
    taken->node_ = nullptr;
    // The listener may be the one being called right now; the dispatcher drops it when safe.
    Director::get().eventDispatcher().retireListener(std::move(taken));
}

// --- Drawing ----------------------------------------------------------------------------------

void Node::draw(Renderer&, const Affine&, std::uint8_t) {}

void Node::visit(Renderer& renderer, const Affine& parentWorld, std::uint8_t parentOpacity) {
    // A hidden or flattened subtree shows nothing: it is skipped whole, so none of its pictures
    // is decoded (the pause panel waits at scale 0 for the whole level).
    if (!visible_ || scaleX_ == 0.0f || scaleY_ == 0.0f) return;
    const Affine world = parentWorld * nodeToParentTransform();
    // Adding 127 rounds to the nearest step: 128 under 128 gives (16384 + 127) / 255 = 64, and 255
    // under 255 stays 255.
    const auto own = static_cast<std::uint8_t>((opacity_ * parentOpacity + 127) / 255);
    // Without cascading the children start again from full opacity, so a fade further up stops at
    // this node too.
    const std::uint8_t passed = cascadeOpacity_ ? own : 255;
    const std::vector<Node*>& kids = children();
    std::size_t i = 0;
    // The list is sorted by z, so this loop ends at the first child with z of 0 or more. The
    // second loop carries on from the same index, with the node's own drawing between them.
    for (; i < kids.size() && kids[i]->localZ_ < 0; ++i) kids[i]->visit(renderer, world, passed);
    draw(renderer, world, own);
    for (; i < kids.size(); ++i) kids[i]->visit(renderer, world, passed);
}

// --- Lifecycle --------------------------------------------------------------------------------

void Node::onEnter() {
    // Set before the children are walked: a child added during the walk is entered by
    // addChildNode() and is not in the copy. Overrides must call this base version, or timers stay
    // paused and children never enter.
    running_ = true;
    Director::get().scheduler().resumeTarget(this);
    // A child's onEnter may add or remove children: walk a copy.
    const std::vector<Node*> copy = children();
    for (Node* c : copy) {
        // Skips children that an earlier sibling's onEnter() has removed or already entered, so
        // none is entered twice.
        if (c->parent_ == this && !c->running_) c->onEnter();
    }
}

void Node::onExit() {
    running_ = false;
    Director::get().scheduler().pauseTarget(this);
    const std::vector<Node*> copy = children();
    for (Node* c : copy) {
        // A child removed during the walk has had its onExit() from removeChild(), and this check
        // keeps it from getting a second one.
        if (c->parent_ == this && c->running_) c->onExit();
    }
}

}  // namespace eng
