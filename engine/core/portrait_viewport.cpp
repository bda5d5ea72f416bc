/*
 * Compares the window's shape with both limits and trims only the side that is too long.
 */
#include "engine/core/portrait_viewport.h"

#include <cmath>

namespace eng {

PixelRect portraitViewport(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const double shape = static_cast<double>(width) / height;
    if (shape > kWidestPortrait) {
        // 1000 x 800 has shape 1.25, giving w = 600 and x = 200.
        const int w = static_cast<int>(std::lround(height * kWidestPortrait));
        return {(width - w) / 2, 0, w, height};
    }
    if (shape < kNarrowestPortrait) {
        const int h = static_cast<int>(std::lround(width / kNarrowestPortrait));
        return {0, (height - h) / 2, width, h};
    }
    return {0, 0, width, height};
}

}  // namespace eng
