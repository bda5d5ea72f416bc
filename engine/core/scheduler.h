// Scheduler: timers on targets (a node, or the global target), plus the run-on-main-thread queue.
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
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/node.h"

namespace eng {

class Scheduler {
public:
    using Callback = std::function<void(float dt)>;
    using Target = const void*;
    // Timers not bound to any node (they survive scene changes).
    static Target globalTarget();

    Scheduler();
    ~Scheduler();

    void schedule(Callback callback, Target target, float interval, unsigned repeat, float delay,
                  bool paused, std::string key);
    void unschedule(std::string_view key, Target target);
    void unscheduleAllForTarget(Target target);
    bool isScheduled(std::string_view key, Target target) const;
    void unscheduleAll();

    // Any thread may post; posted functions run on the main thread at the frame's step 2, in
    // posting order.
    void performOnMainThread(std::function<void()> fn);

    // Frame steps, called by the director.
    void runPostedFunctions();
    void update(float dt);

private:
    struct Timer;
    std::vector<std::unique_ptr<Timer>> timers_;
    std::uint64_t nextSeq_ = 0;
    bool updating_ = false;
    mutable std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
};

}  // namespace eng
