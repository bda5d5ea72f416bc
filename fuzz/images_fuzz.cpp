// The picture loaders (PNG through libpng, WebP, full and scaled down): damaged or hostile bytes
// give a reason and no pixels, never a hang, a crash or an allocation beyond the limit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The default picture budget of the game; the limit under test.
    constexpr std::size_t kLimit = 64u << 20;
    int hw = 0, hh = 0;
    eng::readImageHeader(data, size, hw, hh);
    for (const float scale : {1.0f, 0.5f}) {
        int w = 0, h = 0;
        std::vector<std::uint8_t> rgba;
        std::string error;
        if (eng::decodeImageBytes(data, size, scale, w, h, rgba, &error, kLimit)) {
            if (w <= 0 || h <= 0 || rgba.size() != static_cast<std::size_t>(w) * h * 4)
                __builtin_trap();
        } else if (!rgba.empty() || error.empty()) {
            __builtin_trap();
        }
    }
    return 0;
}
