/*
 * Gives the time from the system clock or from a stored value, as one flag decides. Setting or
 * advancing the time turns the flag on, and useSystemWallClock turns it off. Each public function
 * holds the mutex throughout, so flag and value are seen together.
 */
#include "engine/base/wall_clock.h"

#include <chrono>
#include <mutex>

namespace eng {
namespace {

struct ClockState {
    std::mutex mutex;
    bool fixed = false;
    double now = 0.0;
};

ClockState& state() {
    static ClockState s;
    return s;
}

double systemNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

double wallClockNow() {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.fixed ? s.now : systemNow();
}

void setWallClockNow(double secondsSinceEpoch) {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.fixed = true;
    s.now = secondsSinceEpoch;
}

void advanceWallClock(double seconds) {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.fixed) {
        s.fixed = true;
        // Reads systemNow() directly, since wallClockNow() would lock the mutex already held here.
        s.now = systemNow();
    }
    s.now += seconds;
}

void useSystemWallClock() {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.fixed = false;
}

bool wallClockIsFixed() {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.fixed;
}

}  // namespace eng
