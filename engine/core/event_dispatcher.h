// Event dispatcher: delivers queued input at the start of each frame to the listeners of the
// running scene. Touches first, then keys. While dispatching is switched off, input is dropped,
// not queued. While a scene transition runs, neither scene receives input.
#pragma once

#include <deque>
#include <map>
#include <vector>

#include "engine/core/event_listener.h"

namespace eng {

class Node;

class EventDispatcher {
public:
    // The global switch (the game locks input for a while with it).
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Backend side: queue input for the next frame. Locations in window coordinates.
    void queueTouchesBegan(const std::vector<Touch>& touches);
    void queueTouchesMoved(const std::vector<Touch>& touches);
    void queueTouchesEnded(const std::vector<Touch>& touches);
    void queueTouchesCancelled(const std::vector<Touch>& touches);
    void queueKeyPressed(KeyCode key);
    void queueKeyReleased(KeyCode key);

    // Frame step 1: delivers everything queued to the listeners under `root`.
    void dispatchQueued(Node* root, bool inputBlocked);
    void clear();

private:
    enum class Phase { Began, Moved, Ended, Cancelled };
    struct QueuedEvent {
        bool isKey = false;
        Phase phase = Phase::Began;
        std::vector<Touch> touches;
        KeyCode key = KeyCode::Other;
        bool pressed = false;
    };
    void dispatchTouches(Node* root, Phase phase, std::vector<Touch>& touches);
    void dispatchKey(Node* root, KeyCode key, bool pressed);

    bool enabled_ = true;
    std::deque<QueuedEvent> queue_;
    // Which one-by-one listener claimed each touch id.
    std::map<int, TouchOneByOneListener*> claims_;
    std::map<int, Touch> down_;
};

}  // namespace eng
