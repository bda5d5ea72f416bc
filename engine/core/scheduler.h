// Scheduler: timers on targets (a node, or the global target). Other threads hand work to the
// main thread with postToMainThread (engine/core/main_thread.h).
//
// Timing: a timer scheduled during frame N counts time from frame N+1. Its first firing comes on
// the first frame at which `delay` (when > 0, else `interval`) has elapsed; later firings every
// `interval` (0 = every frame), carrying leftover time so a 0.2 s timer fires every 12 frames
// at 60 fps. `repeat` counts the firings after the first (kRepeatForever = for ever).
// Order: due timers fire in the order they were scheduled. A timer unscheduled (or whose target
// is destroyed) during the frame does not fire afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/types.h"

namespace eng {

class Scheduler {
public:
    using Callback = std::function<void(float dt)>;
    using Target = const void*;
    // Timers not bound to any node (they survive scene changes).
    static Target globalTarget();

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // `key` names the timer on its target; scheduling a key again replaces the old timer (the
    // new one takes its place at the end of the order). A paused timer keeps still.
    void schedule(Callback callback, Target target, float interval, unsigned repeat, float delay,
                  bool paused, std::string key);
    void unschedule(std::string_view key, Target target);
    void unscheduleAllForTarget(Target target);
    bool isScheduled(std::string_view key, Target target) const;
    void unscheduleAll();
    // Holds / releases every timer of a target (nodes leaving and entering the running scene).
    void pauseTarget(Target target);
    void resumeTarget(Target target);

private:
    friend class Director;
    // Frame step 3.
    void update(float dt);
    // Frame bracket: timers scheduled between beginFrame and endFrame count time from the next
    // frame.
    void beginFrame(std::uint64_t frame);
    void endFrame();

    struct Timer;
    std::vector<std::unique_ptr<Timer>> timers_;
    std::uint64_t nextSeq_ = 0;
    std::uint64_t frame_ = 0;
    bool inFrame_ = false;
    bool updating_ = false;
    bool anyCancelled_ = false;
};

}  // namespace eng
