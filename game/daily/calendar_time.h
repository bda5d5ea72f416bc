// Time helpers shared by the two daily calendars (the challenge and the reward).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/base/wall_clock.h"

namespace calendar {

inline constexpr std::int64_t kSecondsPerDay = 86400;

// Whole seconds, truncated. A stored value or clock beyond what a double holds to the second
// (2^53), infinite or not a number (a damaged store, a wild clock) is held at that bound, NaN at
// 0, instead of being converted out of range; the difference of two such values cannot overflow.
inline std::int64_t wholeSeconds(double seconds) {
    constexpr double kLimit = 9007199254740992.0;
    if (std::isnan(seconds)) return 0;
    return static_cast<std::int64_t>(std::clamp(seconds, -kLimit, kLimit));
}

// The wall clock now, in whole seconds.
inline std::int64_t nowSeconds() { return wholeSeconds(eng::wallClockNow()); }

}  // namespace calendar
