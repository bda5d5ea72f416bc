// Node: the element of the scene graph. A node owns its children, its actions, its timers and
// its event listeners; all of them go when the node goes, so nothing fires on a destroyed node.
//
// Placement: a node's position is where its anchor point sits in its parent's space. Nodes that
// "ignore the anchor for position" (layers, colour layers, scenes, menus, scroll views) are
// placed by their bottom-left corner; their anchor is only the pivot of scaling and rotation.
// Negative scale mirrors; rotation is in degrees, clockwise positive.
// Opacity applies to the node's own drawing; it reaches the children only where cascading is
// switched on (menus and buttons cascade to what they hold).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/types.h"

namespace eng {

class Action;
class EventListener;
class Renderer;
class Scene;

// Repeat count meaning "for ever" for timers.

class Node {
public:
    static std::unique_ptr<Node> create();
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Construction step of a node type; false means the node could not be set up.
    virtual bool init() { return true; }

    // --- Geometry ---------------------------------------------------------------------------
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition({x, y}); }
    Vec2 position() const { return position_; }
    void setAnchorPoint(Vec2 normalized);
    Vec2 anchorPoint() const { return anchor_; }
    virtual void setContentSize(Size s);
    Size contentSize() const { return contentSize_; }
    void setScale(float s);
    void setScale(float sx, float sy);
    void setScaleX(float sx);
    void setScaleY(float sy);
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    void setRotation(float degrees);
    float rotation() const { return rotation_; }
    // Placement by the bottom-left corner (see the header comment).
    void setIgnoreAnchorForPosition(bool ignore);
    bool ignoresAnchorForPosition() const { return ignoreAnchor_; }

    // Local -> parent, local -> window, window -> local.
    Affine nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    Affine worldToNodeTransform() const;
    Vec2 convertToNodeSpace(Vec2 windowPoint) const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;
    // Bounding box of the content rectangle in the parent's space.
    Rect boundingBox() const;
    // The same box in window space.
    Rect worldBoundingBox() const;

    // --- Appearance -------------------------------------------------------------------------
    virtual void setOpacity(std::uint8_t opacity);
    std::uint8_t opacity() const { return opacity_; }
    void setCascadeOpacity(bool cascade) { cascadeOpacity_ = cascade; }
    bool cascadesOpacity() const { return cascadeOpacity_; }
    void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    // Where the window shows a scaled-down layout with room left and right of it, this node's
    // own drawing is also drawn into that room, stretched sideways (a screen's background, a
    // popup's dim layer), so a screen never shows bars of nothing beside it. (A menu item's
    // drawing is its pictures.)
    virtual void setFillsBeside(bool fills) { fillsBeside_ = fills; }
    bool fillsBeside() const { return fillsBeside_; }
    // True when this node and every ancestor is visible and none has a scale of 0.
    bool isEffectivelyVisible() const;

    // --- Identity ---------------------------------------------------------------------------
    void setTag(int tag) { tag_ = tag; }
    int tag() const { return tag_; }
    void setLocalZOrder(int z);
    int localZOrder() const { return localZ_; }
    // Type name for tests and scripts ("Node", "Sprite", ...).
    virtual std::string_view typeName() const { return "Node"; }
    // Whether the touch listeners attached to this node may be called (a layer can switch them
    // off).
    virtual bool acceptsTouches() const { return true; }

    // --- Tree -------------------------------------------------------------------------------
    // Adds a child; ties in z-order keep insertion order. Returns the child, now owned here.
    template <class T>
    T* addChild(std::unique_ptr<T> child, int localZ = 0) {
        T* raw = child.get();
        addChildNode(std::unique_ptr<Node>(std::move(child)), localZ, false, 0);
        return raw;
    }
    template <class T>
    T* addChild(std::unique_ptr<T> child, int localZ, int tag) {
        T* raw = child.get();
        addChildNode(std::unique_ptr<Node>(std::move(child)), localZ, true, tag);
        return raw;
    }
    // Removal takes the node out of the tree at once (no more drawing, input, timers or
    // actions); it is destroyed at the end of the frame, so a handler may remove its own node.
    void removeChild(Node* child);
    void removeAllChildren();
    void removeFromParent();
    Node* getChildByTag(int tag) const;
    // Children in drawing order (z-order, then insertion order). Adding or removing a child
    // changes this list: walk a copy when the walk may call out to game code.
    const std::vector<Node*>& children() const;
    Node* parent() const { return parent_; }
    // The scene this node is in, or nullptr.
    Scene* scene() const;
    // True while the node is part of the running scene (or of a scene in a transition).
    bool isRunning() const { return running_; }

    // --- Actions ----------------------------------------------------------------------------
    Action* runAction(std::unique_ptr<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    std::size_t numberOfRunningActions() const;

    // --- Timers -----------------------------------------------------------------------------
    // First firing after `delay` when delay > 0, otherwise after `interval`; then every
    // `interval` (0 = every frame), `repeat` more times (kRepeatForever = for ever). A key that
    // is already scheduled on this node is replaced. Time counts from the next frame.
    void schedule(std::function<void(float)> callback, std::string key, float interval = 0.0f,
                  unsigned repeat = kRepeatForever, float delay = 0.0f);
    void scheduleOnce(std::function<void(float)> callback, float delay, std::string key);
    void unschedule(std::string_view key);
    void unscheduleAll();
    bool isScheduled(std::string_view key) const;

    // --- Input ------------------------------------------------------------------------------
    // Attaches a listener with this node's scene-graph priority; it lives as long as the node.
    template <class L>
    L* addEventListener(std::unique_ptr<L> listener) {
        L* raw = listener.get();
        addListener(std::unique_ptr<EventListener>(std::move(listener)));
        return raw;
    }
    void removeEventListener(EventListener* listener);
    const std::vector<std::unique_ptr<EventListener>>& eventListeners() const { return listeners_; }

    // --- Drawing ----------------------------------------------------------------------------
    // Draws this node's own content; `world` maps content space to window space and `opacity`
    // is the effective opacity (own, times cascaded parents).
    virtual void draw(Renderer& renderer, const Affine& world, std::uint8_t opacity);
    // Draws the subtree: children with negative z first, then this node, then the rest. A node
    // that is invisible or scaled to 0 on either axis draws nothing of its subtree.
    virtual void visit(Renderer& renderer, const Affine& parentWorld, std::uint8_t parentOpacity);

    // --- Lifecycle --------------------------------------------------------------------------
    // Called when the node joins / leaves the running scene.
    virtual void onEnter();
    virtual void onExit();

    // Order of arrival among siblings (used for ties and for input priority).
    std::uint64_t orderOfArrival() const { return arrival_; }

    // Moves on whenever any node gains or loses a child or a listener, changes its z-order or
    // goes: what is worked out from the shape of a tree (the order of its listeners) holds
    // while it stays the same.
    static std::uint64_t treeVersion();

protected:
    void addChildNode(std::unique_ptr<Node> child, int localZ, bool setTag, int tag);
    void addListener(std::unique_ptr<EventListener> listener);

private:
    void sortChildren() const;
    // Called by the action manager when one of this node's actions has finished.
    void releaseAction(Action* action);

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    bool ignoreAnchor_ = false;
    std::uint8_t opacity_ = 255;
    bool cascadeOpacity_ = false;
    bool visible_ = true;
    bool fillsBeside_ = false;
    int tag_ = -1;
    int localZ_ = 0;
    std::uint64_t arrival_ = 0;
    bool running_ = false;

    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Action>> actions_;
    std::vector<std::unique_ptr<Node>> owned_;
    mutable std::vector<Node*> ordered_;
    mutable bool orderDirty_ = false;
    std::vector<std::unique_ptr<EventListener>> listeners_;

    friend class ActionManager;
    friend class Director;
    friend class Scene;
};

// Creates a node of type T and runs its construction step; nullptr when that step fails.
template <class T, class... Args>
std::unique_ptr<T> createNode(Args&&... args) {
    auto node = std::make_unique<T>(std::forward<Args>(args)...);
    if (!node->init()) return nullptr;
    return node;
}

}  // namespace eng
