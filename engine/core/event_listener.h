// Input listeners. A listener belongs to the node it is attached to and is visited with that
// node's scene-graph priority: front to back (higher z-order and later siblings first); several
// listeners on one node are visited in the order they were attached.
//
// For one touch event every one-by-one listener is visited before any all-at-once listener, and
// a touch that a one-by-one listener claimed and swallowed is not delivered to the all-at-once
// listeners (nor to lower one-by-one listeners).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/base/types.h"

namespace eng {

class Node;

// One finger. Locations are in window coordinates (design points, origin bottom-left).
struct Touch {
    int id = 0;
    Vec2 location;
    Vec2 previousLocation;
    Vec2 startLocation;
};

enum class KeyCode { Back, Menu, Enter, Space, Other };

class EventListener {
public:
    virtual ~EventListener() = default;
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    Node* node() const { return node_; }

private:
    bool enabled_ = true;
    Node* node_ = nullptr;
    friend class Node;
};

// Sees touches one at a time. Returning true from onBegan claims the touch: only a claimed touch
// gets its moved/ended/cancelled calls (and only from the listener that claimed it).
class TouchOneByOneListener : public EventListener {
public:
    static std::unique_ptr<TouchOneByOneListener> create() {
        return std::make_unique<TouchOneByOneListener>();
    }
    std::function<bool(Touch&)> onBegan;
    std::function<void(Touch&)> onMoved;
    std::function<void(Touch&)> onEnded;
    std::function<void(Touch&)> onCancelled;
    // A swallowing listener stops lower listeners from seeing a touch it claimed.
    bool swallowTouches = false;
};

// Sees every touch of an event together. A "moved" event carries every finger that is down
// (those that did not move keep their location); "began" and "ended" carry the fingers that
// went down or up in that event.
class TouchAllAtOnceListener : public EventListener {
public:
    static std::unique_ptr<TouchAllAtOnceListener> create() {
        return std::make_unique<TouchAllAtOnceListener>();
    }
    using Handler = std::function<void(const std::vector<Touch*>&)>;
    Handler onBegan;
    Handler onMoved;
    Handler onEnded;
    Handler onCancelled;
};

class KeyboardListener : public EventListener {
public:
    static std::unique_ptr<KeyboardListener> create() {
        return std::make_unique<KeyboardListener>();
    }
    std::function<void(KeyCode)> onKeyPressed;
    std::function<void(KeyCode)> onKeyReleased;
    // A swallowing keyboard listener stops lower keyboard listeners from seeing the key.
    bool swallowKeys = false;
};

}  // namespace eng
