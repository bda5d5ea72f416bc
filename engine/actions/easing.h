// Easing curves: pure functions of progress t in 0..1, returning eased progress.
#pragma once

namespace eng::easing {

// Back-out: passes the end (about 10 %) and comes back; f(0) = 0, f(1) = 1.
float backOut(float t);

}  // namespace eng::easing
