// Zoom and pan of the play picture. A pinch scales the container that holds the picture and its
// objects around the fingers' midpoint, between minScale and maxScale; one finger pans it; past
// the picture's bounds it follows with an elastic give and springs back when the fingers lift.
#pragma once

#include <set>
#include <vector>

#include "engine/base/types.h"

namespace eng {
class Node;
class Sprite;
struct Touch;
}  // namespace eng

class ZoomPan {
public:
    // Action tag of the container's spring-back.
    static constexpr int kSpringBackTag = 999;

    // Listens for all touches on owner and moves container, whose picture sets the bounds. Both
    // are owner's descendants: the listener goes with owner.
    void attach(eng::Node& owner, eng::Node* container, eng::Sprite* picture);

    // Where the container may stand: its centre within the room the zoomed picture leaves
    // inside the view less its insets (vertically verticalSlack times that room).
    eng::Vec2 clampPosition(eng::Vec2 p) const;
    // p pulled towards clampPosition(p), keeping elasticFactor of the overshoot.
    eng::Vec2 applyElasticBounds(eng::Vec2 p) const;

    bool pinching() const { return isPinching; }
    // A finger that took part in a pinch, until it lifts: such a finger is never a tap.
    bool tookPartInPinch(int touchId) const { return pinchFingers_.count(touchId) != 0; }

    void onBegan(const std::vector<eng::Touch*>& touches);
    void onMoved(const std::vector<eng::Touch*>& touches);
    void onEnded(const std::vector<eng::Touch*>& touches);

    // The game's tuning: the zoom range, the vertical give, the least pan step, the elastic
    // share of an overshoot, and the view's insets taken by the trays.
    float minScale = 1.0f;
    float maxScale = 2.0f;
    float verticalSlack = 2.8f;
    float panThreshold = 2.0f;
    float elasticFactor = 0.3f;
    float insetBottom = 200.0f;
    float insetTop = 200.0f;
    float insetLeft = 0.0f;
    float insetRight = 0.0f;

private:
    eng::Node* container_ = nullptr;
    eng::Sprite* picture_ = nullptr;
    bool isPinching = false;
    bool pinchEnded = false;
    float pinchStartDistance = 0.0f;
    float pinchStartScale = 1.0f;
    eng::Vec2 lastPanPoint;
    // Where the finger's pan would have put the container without the bounds, from the pan's
    // first step on (panAnchored_); the container stands at its elastic image.
    eng::Vec2 panTarget_;
    bool panAnchored_ = false;
    // The unbounded position whose elastic image is `shown`.
    eng::Vec2 unstretched(eng::Vec2 shown) const;
    // Fingers this listener has seen go down and not yet up.
    std::set<int> fingersDown_;
    // Fingers that took part in a pinch, until they lift: none of them is ever a tap, whichever
    // lifts first (the flag alone is gone once the first one is up).
    std::set<int> pinchFingers_;
};
