#include "game/play/zoom_pan.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/action.h"
#include "engine/core/director.h"
#include "engine/core/event_listener.h"
#include "engine/scene/node.h"
#include "engine/scene/sprite.h"

void ZoomPan::attach(eng::Node& owner, eng::Node* container, eng::Sprite* picture) {
    container_ = container;
    picture_ = picture;
    auto listener = eng::TouchAllAtOnceListener::create();
    listener->onBegan = [this](const std::vector<eng::Touch*>& t) { onBegan(t); };
    listener->onMoved = [this](const std::vector<eng::Touch*>& t) { onMoved(t); };
    listener->onEnded = [this](const std::vector<eng::Touch*>& t) { onEnded(t); };
    listener->onCancelled = [this](const std::vector<eng::Touch*>& t) { onEnded(t); };
    owner.addEventListener(std::move(listener));
}

eng::Vec2 ZoomPan::clampPosition(eng::Vec2 p) const {
    eng::Director& director = eng::Director::get();
    const eng::Size V = director.visibleSize();
    const eng::Vec2 O = director.visibleOrigin();
    const float availW = V.width - insetLeft - insetRight;
    const float availH = V.height - insetBottom - insetTop;
    const eng::Vec2 c{O.x + insetLeft + availW / 2, O.y + insetTop + availH / 2};

    const float s = container_ ? container_->scaleX() : 1.0f;
    const eng::Size picture = picture_ ? picture_->contentSize() : eng::Size{};
    const float allowX = std::max((s * picture.width - availW) / 2, 0.0f);
    const float allowY = std::max((s * picture.height - availH) / 2, 0.0f) * verticalSlack;

    const float x = allowX > 0 ? c.x + std::clamp(p.x - c.x, -allowX, allowX) : c.x;
    const float y = allowY > 0 ? c.y + std::clamp(p.y - c.y, -allowY, allowY) : c.y;
    return {x, y};
}

eng::Vec2 ZoomPan::applyElasticBounds(eng::Vec2 p) const {
    const eng::Vec2 b = clampPosition(p);
    if (p == b) return b;
    return b + (p - b) * elasticFactor;
}

eng::Vec2 ZoomPan::unstretched(eng::Vec2 shown) const {
    const eng::Vec2 b = clampPosition(shown);
    if (shown == b || elasticFactor <= 0.0f) return shown;
    return b + (shown - b) * (1.0f / elasticFactor);
}

void ZoomPan::onBegan(const std::vector<eng::Touch*>& touches) {
    for (const eng::Touch* t : touches) fingersDown_.insert(t->id);
    if (!container_ || touches.size() != 1) return;
    isPinching = false;
    pinchEnded = false;
    lastPanPoint = touches[0]->location;
    panAnchored_ = false;
}

void ZoomPan::onMoved(const std::vector<eng::Touch*>& touches) {
    if (!container_ || !picture_ || touches.empty()) return;
    if (touches.size() >= 2) {
        const eng::Vec2 p1 = touches[0]->location, p2 = touches[1]->location;
        const float d = p1.distance(p2);
        for (const eng::Touch* t : touches) pinchFingers_.insert(t->id);
        if (!isPinching) {
            // The first move of a pinch only records where it started.
            pinchStartDistance = d;
            isPinching = true;
            pinchEnded = true;
            pinchStartScale = container_->scaleX();
            return;
        }
        if (pinchStartDistance <= 0) return;
        const float k = container_->scaleX();
        if (std::fabs(k) < 0.0001f) return;
        float s = d / pinchStartDistance * pinchStartScale;
        s = std::min(s, maxScale);
        s = std::max(s, minScale);
        // Keep the picture's point under the midpoint where it is.
        const eng::Vec2 m = (p1 + p2) * 0.5f;
        const eng::Vec2 P = container_->position();
        const eng::Vec2 n = m - (m - P) * (s / k);
        container_->setScale(s);
        container_->setPosition(applyElasticBounds(n));
        panAnchored_ = false;
        return;
    }
    const eng::Vec2 p = touches[0]->location;
    if (pinchEnded) {
        // The finger left of a pinch: re-anchor, so the picture does not jump.
        isPinching = false;
        pinchEnded = false;
        lastPanPoint = p;
        panAnchored_ = false;
        return;
    }
    const eng::Vec2 delta = p - lastPanPoint;
    lastPanPoint = p;
    if (delta.length() < panThreshold) return;
    // The give applies to the finger's whole travel past the bound, not to each step of it:
    // the container follows where the finger would have taken it, pulled back to the bound.
    if (!panAnchored_) {
        panTarget_ = unstretched(container_->position());
        panAnchored_ = true;
    }
    panTarget_ = panTarget_ + delta;
    container_->setPosition(applyElasticBounds(panTarget_));
}

void ZoomPan::onEnded(const std::vector<eng::Touch*>& touches) {
    for (const eng::Touch* t : touches) {
        fingersDown_.erase(t->id);
        pinchFingers_.erase(t->id);
    }
    // A finger that stays down after a pinch must re-anchor on its first move, or the picture
    // would jump by the distance from wherever the last pan began.
    const bool fingerLeftOfPinch = isPinching && !fingersDown_.empty();
    isPinching = false;
    pinchEnded = fingerLeftOfPinch;
    if (!container_) return;
    const eng::Vec2 b = clampPosition(container_->position());
    container_->stopActionByTag(kSpringBackTag);
    auto spring = eng::act::easeBackOut(eng::act::moveTo(0.2f, b));
    spring->setTag(kSpringBackTag);
    container_->runAction(std::move(spring));
}
