// Actions: timed changes run on a node, owned by it. On the virtual clock an action of d seconds
// ends on the first frame at which d has elapsed, exactly at its end value; an action started
// during a frame takes its first step on the next frame. Sequences carry leftover time on to
// the next action. Easing is a pure function of progress (see easing.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/types.h"

namespace eng {

class Node;

class Action {
public:
    virtual ~Action() = default;
    void setTag(int tag) { tag_ = tag; }
    int tag() const { return tag_; }
    Node* target() const { return target_; }
    virtual bool isDone() const = 0;
    // Binds to the target and captures start values.
    virtual void start(Node* target) { target_ = target; }
    // Advances by dt seconds.
    virtual void step(float dt) = 0;
    virtual void stop() {}

protected:
    Node* target_ = nullptr;

private:
    int tag_ = -1;
};

// An action with a duration (instant actions have 0). update(t) applies progress t in 0..1.
class FiniteTimeAction : public Action {
public:
    explicit FiniteTimeAction(float duration) : duration_(duration) {}
    float duration() const { return duration_; }
    float elapsed() const { return static_cast<float>(elapsed_); }
    bool isDone() const override;
    // Also restarts a finished action from the beginning (repeatForever does).
    void start(Node* target) override;
    void step(float dt) override;
    void stop() override { stopped_ = true; }
    // Progress 0..1 (1 exactly at the end).
    virtual void update(float t) = 0;
    // Time of this step left over after the action ended (read by sequences).
    float leftover() const { return leftover_; }
    // Slack for "d has elapsed": float frame sums land a hair short (42 frames of 1/60 s are
    // 0.7 s give or take 1e-7).
    static constexpr double kEpsilon = 1e-4;

protected:
    bool isStopped() const { return stopped_; }

private:
    float duration_;
    double elapsed_ = 0;
    float leftover_ = 0;
    bool started_ = false;
    bool done_ = false;
    bool stopped_ = false;
};

// Factories; every action is created through these.
namespace act {
using ActionPtr = std::unique_ptr<FiniteTimeAction>;

ActionPtr moveTo(float duration, Vec2 position);
ActionPtr moveBy(float duration, Vec2 delta);
ActionPtr scaleTo(float duration, float scale);
ActionPtr scaleTo(float duration, float scaleX, float scaleY);
// Rotates the short way round to the target angle.
ActionPtr rotateTo(float duration, float degrees);
ActionPtr rotateBy(float duration, float degrees);
ActionPtr jumpBy(float duration, Vec2 delta, float height, int jumps);
ActionPtr delay(float duration);
ActionPtr hide();
ActionPtr show();
ActionPtr call(std::function<void()> fn);
// Cycles a sprite through picture files, `delayPerFrame` seconds each (one pass).
ActionPtr animate(std::vector<std::string> files, float delayPerFrame);
ActionPtr sequenceOf(std::vector<ActionPtr> actions);
template <class... A>
ActionPtr sequence(A&&... actions) {
    std::vector<ActionPtr> list;
    (list.push_back(std::forward<A>(actions)), ...);
    return sequenceOf(std::move(list));
}
// Overshoots its end slightly and settles back.
ActionPtr easeBackOut(ActionPtr inner);
std::unique_ptr<Action> repeatForever(ActionPtr inner);
}  // namespace act

}  // namespace eng
