/*
 * Computes the inverse of an affine transform and the upright box around a transformed rectangle.
 */
#include "engine/base/types.h"

#include <algorithm>
#include <limits>

namespace eng {

Affine Affine::inverse() const {
    const float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) {
        // Nothing maps back from a collapsed node: send every point out of reach.
        constexpr float far = std::numeric_limits<float>::max() / 4;
        return {0, 0, 0, 0, far, far};
    }
    const float inv = 1.0f / det;
    // The translation is the inverted linear part applied to (-tx, -ty): scale 2 with tx 10
    // inverts to scale 0.5 with tx -5.
    return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
}

Rect transformRect(const Rect& r, const Affine& t) {
    // All four corners count, since after a rotation or mirroring any of them can be the extreme
    // one.
    const Vec2 p[4] = {t.apply({r.minX(), r.minY()}), t.apply({r.maxX(), r.minY()}),
                       t.apply({r.maxX(), r.maxY()}), t.apply({r.minX(), r.maxY()})};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace eng
