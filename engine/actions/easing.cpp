#include "engine/actions/easing.h"

namespace eng::easing {

float backOut(float t) {
    // The usual back overshoot constant: the curve peaks about 10 % past the end near t = 0.6.
    constexpr float s = 1.70158f;
    if (t == 1.0f) return 1.0f;
    const float u = t - 1.0f;
    return u * u * ((s + 1.0f) * u + s) + 1.0f;
}

}  // namespace eng::easing
