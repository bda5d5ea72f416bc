// Actions: the timing core (FiniteTimeAction), the interval actions, the instant actions, and the
// composites (sequence, back-out easing, repeat for ever).
#include "engine/actions/action.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/easing.h"
#include "engine/scene/node.h"
#include "engine/scene/sprite.h"

namespace eng {

// --- Timing -----------------------------------------------------------------------------------

bool FiniteTimeAction::isDone() const { return done_; }

// Resets all progress, so one object can be played again and again; RepeatForever depends on this.
void FiniteTimeAction::start(Node* target) {
    Action::start(target);
    elapsed_ = 0;
    leftover_ = 0;
    started_ = true;
    done_ = false;
    stopped_ = false;
}

// Adds dt to the clock and turns it into progress for update(). Does nothing before start() or
// once done.
void FiniteTimeAction::step(float dt) {
    if (done_ || !started_) return;
    elapsed_ += dt;
    // With duration 0.3 and 0.25 elapsed, a dt of 0.1 ends the action with 0.05 left over. The
    // epsilon lets accumulated rounding still end it on the expected frame, and the max() keeps
    // that from giving a negative leftover. A zero duration hands back the whole dt and avoids the
    // division below.
    if (duration_ <= 0.0f || elapsed_ + kEpsilon >= duration_) {
        // Ends on the first frame at which the duration has elapsed, exactly at the end value.
        leftover_ =
            duration_ <= 0.0f ? dt : static_cast<float>(std::max(0.0, elapsed_ - duration_));
        elapsed_ = duration_;
        // Set before the last update, so code called from there already finds isDone() true.
        done_ = true;
        update(1.0f);
        return;
    }
    update(static_cast<float>(elapsed_ / duration_));
}

namespace {

// Exactly `b` at t == 1, whatever the rounding of a + (b - a).
float lerp(float a, float b, float t) { return t == 1.0f ? b : a + (b - a) * t; }
Vec2 lerp(Vec2 a, Vec2 b, float t) { return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }

// --- Interval actions -------------------------------------------------------------------------

// Moves stack: whatever else moved the node since the last step (another move on the other
// axis, a drag) is kept as an offset instead of being overwritten.
class MoveTo : public FiniteTimeAction {
public:
    MoveTo(float d, Vec2 to) : FiniteTimeAction(d), to_(to) {}
    void start(Node* target) override {
        FiniteTimeAction::start(target);
        // last_ is the position this action set most recently; starting it at the current one
        // makes the first offset zero.
        from_ = last_ = target->position();
        offset_ = {};
    }
    void update(float t) override {
        // Going from x 0 to 100, a step at t = 0.5 sets 50. If something else then pushes the node
        // to 60, the next update finds an offset of 10 and the move ends at 110.
        offset_ += target_->position() - last_;
        last_ = lerp(from_, to_, t) + offset_;
        target_->setPosition(last_);
    }

protected:
    Vec2 from_, to_;

private:
    Vec2 last_, offset_;
};

// The end point is worked out at each start and not at construction, so every repeated round moves
// on from where the node then is.
class MoveBy : public MoveTo {
public:
    MoveBy(float d, Vec2 delta) : MoveTo(d, {}), delta_(delta) {}
    void start(Node* target) override {
        // Must come first, because it sets the from_ used on the next line.
        MoveTo::start(target);
        to_ = from_ + delta_;
    }

private:
    Vec2 delta_;
};

// Runs each axis from the scale found at start to an absolute value, so a repeated round begins at
// the end value unless something else has changed it.
class ScaleTo : public FiniteTimeAction {
public:
    ScaleTo(float d, float sx, float sy) : FiniteTimeAction(d), toX_(sx), toY_(sy) {}
    void start(Node* target) override {
        FiniteTimeAction::start(target);
        fromX_ = target->scaleX();
        fromY_ = target->scaleY();
    }
    void update(float t) override {
        target_->setScale(lerp(fromX_, toX_, t), lerp(fromY_, toY_, t));
    }

private:
    float fromX_ = 1, fromY_ = 1, toX_, toY_;
};

class RotateTo : public FiniteTimeAction {
public:
    RotateTo(float d, float degrees) : FiniteTimeAction(d), to_(degrees) {}
    void start(Node* target) override {
        FiniteTimeAction::start(target);
        from_ = target->rotation();
        // The short way round: the difference brought into (-180, 180].
        diff_ = std::fmod(to_ - from_, 360.0f);
        // fmod keeps the sign and stays within a full turn, so one correction is enough. From 10
        // to 350 the difference is 340, which becomes -20; from 350 to 10 it is -340, which
        // becomes 20.
        if (diff_ > 180.0f) diff_ -= 360.0f;
        if (diff_ <= -180.0f) diff_ += 360.0f;
    }
    // The end sets to_ itself, since from_ + diff_ may be a whole turn away: 350 + 20 is 370, not
    // 10.
    void update(float t) override { target_->setRotation(t == 1.0f ? to_ : from_ + diff_ * t); }

private:
    float from_ = 0, to_, diff_ = 0;
};

// Turns through the full angle without shortening it, so 720 degrees makes two whole turns.
class RotateBy : public FiniteTimeAction {
public:
    RotateBy(float d, float degrees) : FiniteTimeAction(d), by_(degrees) {}
    void start(Node* target) override {
        FiniteTimeAction::start(target);
        from_ = target->rotation();
    }
    void update(float t) override { target_->setRotation(lerp(from_, from_ + by_, t)); }

private:
    float from_ = 0, by_;
};

// Computes the position from the starting point on each update, so unlike MoveTo it overwrites
// what other actions did to the position meanwhile.
class JumpBy : public FiniteTimeAction {
public:
    // At least one jump, so zero or a negative count still gives a single arc.
    JumpBy(float d, Vec2 delta, float height, int jumps)
        : FiniteTimeAction(d), delta_(delta), height_(height), jumps_(std::max(jumps, 1)) {}
    void start(Node* target) override {
        FiniteTimeAction::start(target);
        from_ = target->position();
    }
    void update(float t) override {
        // Lands exactly on the end point, with no lift left from rounding.
        if (t == 1.0f) {
            target_->setPosition(from_ + delta_);
            return;
        }
        // Each jump is a parabola over its share of the time, on top of the straight travel.
        const float frac = std::fmod(t * static_cast<float>(jumps_), 1.0f);
        // The factor 4 makes the peak equal to the height, since f * (1 - f) is at most 0.25. With
        // height 50 and two jumps, t = 0.25 is the middle of the first jump and gives 50; t =
        // 0.125 gives 37.5.
        const float lift = height_ * 4.0f * frac * (1.0f - frac);
        target_->setPosition({from_.x + delta_.x * t, from_.y + delta_.y * t + lift});
    }

private:
    Vec2 from_, delta_;
    float height_;
    int jumps_;
};

// Does nothing but take up time; the base class does the counting.
class DelayTime : public FiniteTimeAction {
public:
    explicit DelayTime(float d) : FiniteTimeAction(d) {}
    void update(float) override {}
};

class Animate : public FiniteTimeAction {
public:
    // The base is initialised before the member, so the size is read before the list is moved
    // away.
    Animate(std::vector<std::string> files, float delay)
        : FiniteTimeAction(delay * static_cast<float>(files.size())), files_(std::move(files)) {}
    void start(Node* target) override {
        FiniteTimeAction::start(target);
        // Matches no index, so the first update of each round sets its texture again.
        shown_ = -1;
    }
    void update(float t) override {
        if (files_.empty()) return;
        const auto n = static_cast<float>(files_.size());
        // Frame i shows during [i, i + 1) delays; the last one stays at the end.
        int i = static_cast<int>(std::floor(t * n + 1e-4f));
        // At t = 1 four files give index 4, which is brought back to 3.
        i = std::clamp(i, 0, static_cast<int>(files_.size()) - 1);
        // Several updates fall within one picture's time, and the texture is set once for them.
        if (i == shown_) return;
        shown_ = i;
        if (auto* sprite = dynamic_cast<Sprite*>(target_)) sprite->setTexture(files_[i]);
    }

private:
    std::vector<std::string> files_;
    int shown_ = -1;
};

// --- Instant actions --------------------------------------------------------------------------

// Does its work once, when progress reaches 1.
class InstantAction : public FiniteTimeAction {
public:
    // Zero duration: stepped by itself, it finishes on its first step and leaves the whole dt
    // over.
    InstantAction() : FiniteTimeAction(0.0f) {}
    void start(Node* target) override {
        FiniteTimeAction::start(target);
        fired_ = false;
    }
    void update(float t) override {
        // fired_ holds back a second update at full progress; start() arms it again.
        if (t < 1.0f || fired_) return;
        fired_ = true;
        fire();
    }

protected:
    virtual void fire() = 0;

private:
    bool fired_ = false;
};

class Visibility : public InstantAction {
public:
    explicit Visibility(bool visible) : visible_(visible) {}
    void fire() override { target_->setVisible(visible_); }

private:
    bool visible_;
};

class CallFunc : public InstantAction {
public:
    explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}
    void fire() override {
        // An empty function is allowed and does nothing.
        if (fn_) fn_();
    }

private:
    std::function<void()> fn_;
};

// --- Composites -------------------------------------------------------------------------------

float totalDuration(const std::vector<act::ActionPtr>& list) {
    float d = 0;
    for (const auto& a : list) d += a->duration();
    return d;
}

// Runs its actions one after the other on one clock, so time left over when one ends goes to the
// next: delay(0.7) then moveBy(0.3) ends after exactly 60 frames.
class Sequence : public FiniteTimeAction {
public:
    // The total is taken before the list is moved. The loop records when each action begins:
    // lengths of 0.7 and 0.3 give 0 and 0.7.
    explicit Sequence(std::vector<act::ActionPtr> list)
        : FiniteTimeAction(totalDuration(list)), list_(std::move(list)) {
        double t = 0;
        for (const auto& a : list_) {
            starts_.push_back(t);
            t += a->duration();
        }
    }
    // No inner action is started here. Each starts when its turn comes, so it reads the node as
    // its predecessors left it.
    void start(Node* target) override {
        FiniteTimeAction::start(target);
        current_ = 0;
        currentStarted_ = false;
    }
    void stop() override {
        // The current action is stopped if it has begun; finished and waiting ones are left alone.
        if (currentStarted_ && current_ < list_.size()) list_[current_]->stop();
        FiniteTimeAction::stop();
    }
    // Drives the inner actions by start() and update(), not step(), so this clock alone decides
    // the timing. One call may finish several actions: at 0.75 with lengths 0.7 and 0.3, the first
    // gets its final update and the second starts at about 0.17.
    void update(float t) override {
        const double now = static_cast<double>(std::clamp(t, 0.0f, 1.0f)) * duration();
        // Checked again before each action, because the one just run may have stopped the sequence
        // through a callback.
        while (current_ < list_.size() && !isStopped()) {
            FiniteTimeAction& a = *list_[current_];
            if (!currentStarted_) {
                a.start(target_);
                currentStarted_ = true;
            }
            const double end = starts_[current_] + a.duration();
            // Full progress finishes everything that remains, whatever the rounding of the start
            // times. A zero-length action also ends here, its end being its start, so the division
            // below does not meet a zero duration.
            if (t >= 1.0f || now + kEpsilon >= end) {
                a.update(1.0f);
                ++current_;
                currentStarted_ = false;
                continue;
            }
            const double local = (now - starts_[current_]) / a.duration();
            a.update(static_cast<float>(std::clamp(local, 0.0, 1.0)));
            break;
        }
    }

private:
    std::vector<act::ActionPtr> list_;
    std::vector<double> starts_;
    std::size_t current_ = 0;
    bool currentStarted_ = false;
};

// Keeps the inner action's duration but bends its progress. The back-out curve passes 1 before
// settling, so a move runs past its end point and comes back. The inner action gets update() and
// not step(), so its own clock stands still.
class EaseBackOut : public FiniteTimeAction {
public:
    // A null inner action is accepted and gives zero duration.
    explicit EaseBackOut(act::ActionPtr inner)
        : FiniteTimeAction(inner ? inner->duration() : 0.0f), inner_(std::move(inner)) {}
    void start(Node* target) override {
        FiniteTimeAction::start(target);
        if (inner_) inner_->start(target);
    }
    void stop() override {
        if (inner_) inner_->stop();
        FiniteTimeAction::stop();
    }
    void update(float t) override {
        if (inner_) inner_->update(easing::backOut(t));
    }

private:
    act::ActionPtr inner_;
};

class RepeatForever : public Action {
public:
    explicit RepeatForever(act::ActionPtr inner) : inner_(std::move(inner)) {}
    bool isDone() const override { return false; }
    void start(Node* target) override {
        Action::start(target);
        if (inner_) inner_->start(target);
    }
    void stop() override {
        if (inner_) inner_->stop();
    }
    void step(float dt) override {
        if (!inner_) return;
        inner_->step(dt);
        if (!inner_->isDone()) return;
        // The next round starts at once with the time left over, so rounds do not drift.
        const float left = inner_->leftover();
        // Clears the leftover, which is why it was copied just before.
        inner_->start(target_);
        // A zero-length action leaves the whole dt over each time, so it is not stepped again here
        // and runs one round per frame.
        if (left > 0.0f && inner_->duration() > 0.0f) inner_->step(left);
    }

private:
    act::ActionPtr inner_;
};

}  // namespace

// --- Factories --------------------------------------------------------------------------------

namespace act {

ActionPtr moveTo(float duration, Vec2 position) {
    return std::make_unique<MoveTo>(duration, position);
}
ActionPtr moveBy(float duration, Vec2 delta) { return std::make_unique<MoveBy>(duration, delta); }
ActionPtr scaleTo(float duration, float scale) {
    return std::make_unique<ScaleTo>(duration, scale, scale);
}
ActionPtr scaleTo(float duration, float scaleX, float scaleY) {
    return std::make_unique<ScaleTo>(duration, scaleX, scaleY);
}
ActionPtr rotateTo(float duration, float degrees) {
    return std::make_unique<RotateTo>(duration, degrees);
}
ActionPtr rotateBy(float duration, float degrees) {
    return std::make_unique<RotateBy>(duration, degrees);
}
ActionPtr jumpBy(float duration, Vec2 delta, float height, int jumps) {
    return std::make_unique<JumpBy>(duration, delta, height, jumps);
}
ActionPtr delay(float duration) { return std::make_unique<DelayTime>(duration); }
ActionPtr hide() { return std::make_unique<Visibility>(false); }
ActionPtr show() { return std::make_unique<Visibility>(true); }
ActionPtr call(std::function<void()> fn) { return std::make_unique<CallFunc>(std::move(fn)); }
ActionPtr animate(std::vector<std::string> files, float delayPerFrame) {
    return std::make_unique<Animate>(std::move(files), delayPerFrame);
}
ActionPtr sequenceOf(std::vector<ActionPtr> actions) {
    // Sequence dereferences each entry, so nulls are dropped first, which lets callers pass
    // optional actions. An empty list gives a sequence that ends on its first step.
    std::erase_if(actions, [](const ActionPtr& a) { return a == nullptr; });
    return std::make_unique<Sequence>(std::move(actions));
}
ActionPtr easeBackOut(ActionPtr inner) { return std::make_unique<EaseBackOut>(std::move(inner)); }
// Returns a plain Action, as it has no duration and cannot go into a sequence or an easing.
std::unique_ptr<Action> repeatForever(ActionPtr inner) {
    return std::make_unique<RepeatForever>(std::move(inner));
}

}  // namespace act

}  // namespace eng
