#include "engine/core/scheduler.h"

#include <algorithm>

namespace eng {

namespace {
constexpr std::uint64_t kOutsideFrame = 0;
// Frame sums of 1/60 s land a hair short of round figures; 0.2 s must still be 12 frames.
constexpr double kEpsilon = 1e-4;
char globalTargetTag;
}  // namespace

struct Scheduler::Timer {
    Callback callback;
    Target target;
    std::string key;
    double interval;
    double delay;
    unsigned repeat;  // firings after the first
    unsigned fired = 0;
    double elapsed = 0;
    bool paused;
    bool cancelled = false;
    std::uint64_t addedInFrame;
};

Scheduler::Target Scheduler::globalTarget() { return &globalTargetTag; }

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

void Scheduler::schedule(Callback callback, Target target, float interval, unsigned repeat,
                         float delay, bool paused, std::string key) {
    if (!key.empty()) unschedule(key, target);
    auto t = std::make_unique<Timer>();
    t->callback = std::move(callback);
    t->target = target;
    t->key = std::move(key);
    t->interval = std::max(0.0f, interval);
    t->delay = std::max(0.0f, delay);
    t->repeat = repeat;
    t->paused = paused;
    t->addedInFrame = inFrame_ ? frame_ : kOutsideFrame;
    ++nextSeq_;
    timers_.push_back(std::move(t));
}

void Scheduler::unschedule(std::string_view key, Target target) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        Timer& t = **it;
        if (t.cancelled || t.target != target || t.key != key) continue;
        if (updating_) {
            // Its callback may be the one running: mark it, sweep after the update.
            t.cancelled = true;
            anyCancelled_ = true;
        } else {
            timers_.erase(it);
        }
        return;
    }
}

void Scheduler::unscheduleAllForTarget(Target target) {
    if (updating_) {
        for (auto& t : timers_) {
            if (t->target == target) {
                t->cancelled = true;
                anyCancelled_ = true;
            }
        }
        return;
    }
    std::erase_if(timers_, [target](const auto& t) { return t->target == target; });
}

bool Scheduler::isScheduled(std::string_view key, Target target) const {
    return std::any_of(timers_.begin(), timers_.end(), [&](const auto& t) {
        return !t->cancelled && t->target == target && t->key == key;
    });
}

void Scheduler::unscheduleAll() {
    if (updating_) {
        for (auto& t : timers_) t->cancelled = true;
        anyCancelled_ = true;
        return;
    }
    timers_.clear();
}

void Scheduler::pauseTarget(Target target) {
    for (auto& t : timers_) {
        if (t->target == target) t->paused = true;
    }
}

void Scheduler::resumeTarget(Target target) {
    for (auto& t : timers_) {
        if (t->target == target) t->paused = false;
    }
}

void Scheduler::beginFrame(std::uint64_t frame) {
    frame_ = frame;
    inFrame_ = true;
}

void Scheduler::endFrame() { inFrame_ = false; }

void Scheduler::update(float dt) {
    updating_ = true;
    // Timers scheduled by these callbacks start counting next frame.
    const std::size_t count = timers_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Timer& t = *timers_[i];
        if (t.cancelled || t.paused) continue;
        if (inFrame_ && t.addedInFrame == frame_) continue;
        t.elapsed += dt;
        const double due = (t.fired == 0 && t.delay > 0) ? t.delay : t.interval;
        if (t.elapsed + kEpsilon < due) continue;
        const auto since = static_cast<float>(t.elapsed);
        // Leftover time carries to the next period; a period shorter than a frame fires once
        // a frame and does not pile up.
        t.elapsed = std::max(0.0, t.elapsed - due);
        if (t.interval > 0 && t.elapsed > t.interval) t.elapsed = t.interval;
        if (t.interval <= 0) t.elapsed = 0;
        ++t.fired;
        const bool last = t.repeat != kRepeatForever && t.fired > t.repeat;
        if (last) {
            t.cancelled = true;
            anyCancelled_ = true;
        }
        // Timers are only marked during the update, so this one outlives its own callback even
        // when the callback unschedules or replaces it.
        if (t.callback) t.callback(since);
    }
    if (anyCancelled_) {
        std::erase_if(timers_, [](const auto& t) { return t->cancelled; });
        anyCancelled_ = false;
    }
    updating_ = false;
}

}  // namespace eng
