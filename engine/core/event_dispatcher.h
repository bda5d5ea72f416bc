// Event dispatcher: delivers queued input at the start of each frame to the listeners of the
// running scene. Touches first, then keys. While dispatching is switched off, input is dropped,
// not queued. While a scene transition runs, neither scene receives input.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "engine/base/types.h"
#include "engine/core/event_listener.h"

namespace eng {

class Node;

class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // The global switch (the game locks input for a while with it). Looked at once per event:
    // a handler switching it off still lets the other listeners of that event hear it, and
    // drops every later event.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Window coordinates to the space the scene is laid out in (the director sets it each
    // frame: identity unless the window shows a scaled-down layout). Applied to queued touches
    // as they are delivered, so listeners and nodes only ever see layout space.
    void setInputTransform(const Affine& windowToLayout) { inputTransform_ = windowToLayout; }

    // Backend side: queue input for the next frame. Locations in window coordinates; the
    // dispatcher fills in previous and start locations from the fingers it knows. Began (or
    // ended, cancelled) events of different fingers queued back to back are delivered as one
    // event: fingers that go down or up within one frame go together.
    void queueTouchesBegan(const std::vector<Touch>& touches);
    void queueTouchesMoved(const std::vector<Touch>& touches);
    void queueTouchesEnded(const std::vector<Touch>& touches);
    void queueTouchesCancelled(const std::vector<Touch>& touches);
    void queueKeyPressed(KeyCode key);
    void queueKeyReleased(KeyCode key);

    // A listener going away: it gets no more calls. retireListener keeps it alive until the
    // dispatch in progress (which may be calling it) is over.
    void forgetListener(EventListener* listener);
    void retireListener(std::unique_ptr<EventListener> listener);

private:
    friend class Director;
    // Frame step 1: delivers everything queued to the listeners under `root`.
    void dispatchQueued(Node* root, bool inputBlocked);
    // The same with an overlay whose listeners come first and are never blocked (the director's
    // notification node); either may be nullptr.
    void dispatchQueued(Node* overlay, Node* root, bool inputBlocked);
    void clear();

    // A listener in delivery order, and whether it came from the overlay.
    struct Entry {
        EventListener* listener;
        bool fromOverlay;
    };
    using Entries = std::vector<Entry>;
    // The listeners under overlay and root, front to back: worked out again only when the tree
    // changed (Node::treeVersion), so a touch costs the listeners, not the nodes.
    std::shared_ptr<const Entries> listenersOf(Node* overlay, Node* root);
    static void collect(Node* node, bool overlay, Entries& out);
    static bool usable(const Entry& e, bool blocked, bool touch);

    enum class Phase { Began, Moved, Ended, Cancelled };
    struct QueuedEvent {
        bool isKey = false;
        Phase phase = Phase::Began;
        std::vector<Touch> touches;
        KeyCode key = KeyCode::Other;
        bool pressed = false;
        bool arrivedWhileOff = false;
    };
    void queueTouches(Phase phase, const std::vector<Touch>& touches);
    void dispatchTouches(Node* overlay, Node* root, bool blocked, Phase phase,
                         std::vector<Touch>& touches);
    void dispatchKey(Node* overlay, Node* root, bool blocked, KeyCode key, bool pressed);
    void absorbSamePhase(QueuedEvent& e);
    void trackFingers(Phase phase, std::vector<Touch>& touches);
    void releaseFingers(Phase phase, const std::vector<Touch>& touches);

    bool enabled_ = true;
    Affine inputTransform_;
    bool dispatching_ = false;
    std::deque<QueuedEvent> queue_;
    // Which one-by-one listeners claimed each touch id (several when none swallows).
    std::map<int, std::vector<TouchOneByOneListener*>> claims_;
    // Fingers down, by id, with their latest locations.
    std::map<int, Touch> down_;
    // Fingers a swallowing listener claimed: all-at-once listeners never see them.
    std::map<int, bool> swallowed_;
    std::vector<std::unique_ptr<EventListener>> retired_;
    // The last order worked out, and for what.
    std::shared_ptr<const Entries> order_;
    Node* orderOverlay_ = nullptr;
    Node* orderRoot_ = nullptr;
    std::uint64_t orderVersion_ = 0;
};

}  // namespace eng
