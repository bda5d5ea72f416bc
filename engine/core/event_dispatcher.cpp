// Event dispatcher: finger bookkeeping, listener order, touch and key delivery.
#include "engine/core/event_dispatcher.h"

#include <algorithm>

#include "engine/scene/node.h"

namespace eng {

// Front to back: children in front of the node (z >= 0, later first), the node itself, then the
// children behind it (z < 0, later first). The reverse of drawing order.
void EventDispatcher::collect(Node* node, bool overlay, Entries& out) {
    const std::vector<Node*>& kids = node->children();
    std::size_t i = kids.size();
    while (i > 0 && kids[i - 1]->localZOrder() >= 0) collect(kids[--i], overlay, out);
    for (const auto& l : node->eventListeners()) out.push_back({l.get(), overlay});
    while (i > 0) collect(kids[--i], overlay, out);
}

// Whether a listener may be called now: still attached, on a running node, switched on, and
// not cut off by a transition (the overlay never is).
bool EventDispatcher::usable(const Entry& e, bool blocked, bool touch) {
    EventListener* l = e.listener;
    if (!l->isEnabled() || !l->node() || !l->node()->isRunning()) return false;
    if (blocked && !e.fromOverlay) return false;
    return !touch || l->node()->acceptsTouches();
}

EventDispatcher::EventDispatcher() = default;

std::shared_ptr<const EventDispatcher::Entries> EventDispatcher::listenersOf(Node* overlay,
                                                                             Node* root) {
    const std::uint64_t version = Node::treeVersion();
    if (order_ && overlay == orderOverlay_ && root == orderRoot_ && version == orderVersion_)
        return order_;
    auto out = std::make_shared<Entries>();
    if (overlay) collect(overlay, true, *out);
    if (root) collect(root, false, *out);
    order_ = std::move(out);
    orderOverlay_ = overlay;
    orderRoot_ = root;
    orderVersion_ = version;
    return order_;
}
EventDispatcher::~EventDispatcher() = default;

// --- Queueing ---------------------------------------------------------------------------------

void EventDispatcher::queueTouches(Phase phase, const std::vector<Touch>& touches) {
    if (touches.empty()) return;
    QueuedEvent e;
    e.phase = phase;
    e.touches = touches;
    e.arrivedWhileOff = !enabled_;
    queue_.push_back(std::move(e));
}

void EventDispatcher::queueTouchesBegan(const std::vector<Touch>& t) {
    queueTouches(Phase::Began, t);
}
void EventDispatcher::queueTouchesMoved(const std::vector<Touch>& t) {
    queueTouches(Phase::Moved, t);
}
void EventDispatcher::queueTouchesEnded(const std::vector<Touch>& t) {
    queueTouches(Phase::Ended, t);
}
void EventDispatcher::queueTouchesCancelled(const std::vector<Touch>& t) {
    queueTouches(Phase::Cancelled, t);
}

void EventDispatcher::queueKeyPressed(KeyCode key) {
    QueuedEvent e;
    e.isKey = true;
    e.key = key;
    e.pressed = true;
    e.arrivedWhileOff = !enabled_;
    queue_.push_back(std::move(e));
}

void EventDispatcher::queueKeyReleased(KeyCode key) {
    QueuedEvent e;
    e.isKey = true;
    e.key = key;
    e.pressed = false;
    e.arrivedWhileOff = !enabled_;
    queue_.push_back(std::move(e));
}

void EventDispatcher::clear() {
    queue_.clear();
    claims_.clear();
    down_.clear();
    swallowed_.clear();
    if (!dispatching_) retired_.clear();
    order_.reset();
}

void EventDispatcher::forgetListener(EventListener* listener) {
    for (auto& [id, list] : claims_) std::erase(list, listener);
}

void EventDispatcher::retireListener(std::unique_ptr<EventListener> listener) {
    if (!listener) return;
    forgetListener(listener.get());
    if (dispatching_) retired_.push_back(std::move(listener));
}

// --- Dispatch ---------------------------------------------------------------------------------

void EventDispatcher::dispatchQueued(Node* root, bool inputBlocked) {
    dispatchQueued(nullptr, root, inputBlocked);
}

void EventDispatcher::dispatchQueued(Node* overlay, Node* root, bool inputBlocked) {
    dispatching_ = true;
    while (!queue_.empty()) {
        QueuedEvent e = std::move(queue_.front());
        queue_.pop_front();
        if (!e.isKey && e.phase != Phase::Moved) absorbSamePhase(e);
        // The switch may have been turned off by a handler of an earlier event of this frame.
        const bool dropped = e.arrivedWhileOff || !enabled_;
        if (e.isKey) {
            if (!dropped) dispatchKey(overlay, root, inputBlocked, e.key, e.pressed);
            continue;
        }
        for (Touch& t : e.touches) t.location = inputTransform_.apply(t.location);
        trackFingers(e.phase, e.touches);
        if (dropped) {
            // A finger whose input was dropped stays dropped for its whole life.
            for (const Touch& t : e.touches) swallowed_[t.id] = true;
        } else {
            dispatchTouches(overlay, root, inputBlocked, e.phase, e.touches);
        }
        releaseFingers(e.phase, e.touches);
    }
    dispatching_ = false;
    retired_.clear();
}

void EventDispatcher::absorbSamePhase(QueuedEvent& e) {
    // Fingers that go down (or up) together within one frame make one event, as a multi-touch
    // screen reports them: every one-by-one listener then sees all of them before any
    // all-at-once listener hears of the change.
    while (!queue_.empty()) {
        QueuedEvent& next = queue_.front();
        if (next.isKey || next.phase != e.phase || next.arrivedWhileOff != e.arrivedWhileOff) break;
        const bool clash =
            std::any_of(next.touches.begin(), next.touches.end(), [&](const Touch& t) {
                return std::any_of(e.touches.begin(), e.touches.end(),
                                   [&](const Touch& u) { return u.id == t.id; });
            });
        if (clash) break;
        e.touches.insert(e.touches.end(), next.touches.begin(), next.touches.end());
        queue_.pop_front();
    }
}

void EventDispatcher::trackFingers(Phase phase, std::vector<Touch>& touches) {
    for (Touch& t : touches) {
        auto it = down_.find(t.id);
        if (phase == Phase::Began) {
            t.previousLocation = t.startLocation = t.location;
            down_[t.id] = t;
            claims_.erase(t.id);
            swallowed_.erase(t.id);
            continue;
        }
        if (it == down_.end()) {
            // A finger we never saw go down: nobody gets it.
            t.previousLocation = t.startLocation = t.location;
            swallowed_[t.id] = true;
            continue;
        }
        t.previousLocation = it->second.location;
        t.startLocation = it->second.startLocation;
        it->second = t;
    }
}

void EventDispatcher::releaseFingers(Phase phase, const std::vector<Touch>& touches) {
    if (phase != Phase::Ended && phase != Phase::Cancelled) return;
    for (const Touch& t : touches) {
        down_.erase(t.id);
        claims_.erase(t.id);
        swallowed_.erase(t.id);
    }
}

void EventDispatcher::dispatchTouches(Node* overlay, Node* root, bool blocked, Phase phase,
                                      std::vector<Touch>& touches) {
    // Held for the whole event: a handler changing the tree leaves this order as it was.
    const std::shared_ptr<const Entries> order = listenersOf(overlay, root);
    const Entries& all = *order;

    // One-by-one listeners first, one touch at a time.
    for (Touch& touch : touches) {
        if (phase == Phase::Began) {
            if (swallowed_.count(touch.id)) continue;
            for (const Entry& e : all) {
                auto* l = dynamic_cast<TouchOneByOneListener*>(e.listener);
                if (!l || !usable(e, blocked, true) || !l->onBegan) continue;
                if (!l->onBegan(touch)) continue;
                claims_[touch.id].push_back(l);
                if (l->swallowTouches) {
                    swallowed_[touch.id] = true;
                    break;
                }
            }
            continue;
        }
        auto claimed = claims_.find(touch.id);
        if (claimed == claims_.end()) continue;
        // A handler may drop claims (its listener going away): work on a copy, check each.
        const std::vector<TouchOneByOneListener*> claimants = claimed->second;
        for (const Entry& e : all) {
            auto* l = dynamic_cast<TouchOneByOneListener*>(e.listener);
            if (!l || std::find(claimants.begin(), claimants.end(), l) == claimants.end()) continue;
            auto now = claims_.find(touch.id);
            if (now == claims_.end() ||
                std::find(now->second.begin(), now->second.end(), l) == now->second.end())
                continue;
            if (!usable(e, blocked, true)) continue;
            const auto& handler = phase == Phase::Moved   ? l->onMoved
                                  : phase == Phase::Ended ? l->onEnded
                                                          : l->onCancelled;
            if (handler) handler(touch);
        }
    }

    // Then all-at-once listeners, with every touch no swallowing listener took.
    std::vector<Touch> pool;
    if (phase == Phase::Moved) {
        for (const auto& [id, t] : down_) {
            if (!swallowed_.count(id)) pool.push_back(t);
        }
    } else {
        for (const Touch& t : touches) {
            if (!swallowed_.count(t.id)) pool.push_back(t);
        }
    }
    if (pool.empty()) return;
    std::vector<Touch*> ptrs;
    for (Touch& t : pool) ptrs.push_back(&t);
    for (const Entry& e : all) {
        auto* l = dynamic_cast<TouchAllAtOnceListener*>(e.listener);
        if (!l || !usable(e, blocked, true)) continue;
        const auto& handler = phase == Phase::Began   ? l->onBegan
                              : phase == Phase::Moved ? l->onMoved
                              : phase == Phase::Ended ? l->onEnded
                                                      : l->onCancelled;
        if (handler) handler(ptrs);
    }
}

void EventDispatcher::dispatchKey(Node* overlay, Node* root, bool blocked, KeyCode key,
                                  bool pressed) {
    const std::shared_ptr<const Entries> order = listenersOf(overlay, root);
    for (const Entry& e : *order) {
        auto* l = dynamic_cast<KeyboardListener*>(e.listener);
        if (!l || !usable(e, blocked, false)) continue;
        const auto& handler = pressed ? l->onKeyPressed : l->onKeyReleased;
        if (handler) handler(key);
        if (l->swallowKeys) break;
    }
}

}  // namespace eng
