// How a picture's pixels cover what lies under them: whether every pixel is opaque, whether they
// are all one colour, and runs of rows that are see-through, opaque or mixed. Found once, where
// the pixels are decoded (a decoding worker for pictures from files), and carried with them, so
// a renderer making a texture never scans pixels on its own thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/types.h"

namespace eng {

// Rows [row0, row1) of a picture, all of one kind. A mixed band may have an opaque middle,
// columns [in0, in1), that can be drawn without blending; what lies outside columns
// [col0, col1) is see-through in every row of it.
struct RowBand {
    enum class Kind { Clear, Opaque, Mixed };
    int row0, row1;
    Kind kind;
    int col0 = 0, col1 = 0;  // col1 0: every column
    int in0 = 0, in1 = 0;
    bool operator==(const RowBand&) const = default;
};

struct PixelCover {
    bool opaque = false;  // every pixel's alpha is 255
    bool flat = false;    // every pixel is flatColor
    Color4B flatColor{};
    // Empty when drawing the picture whole is as good: no see-through run of 16 rows or more,
    // nor an opaque middle that tall.
    std::vector<RowBand> bands;
};

// Of RGBA pixels (straight alpha), `width` x `height`, row 0 at the top.
PixelCover coverOf(const std::vector<std::uint8_t>& rgba, int width, int height);

}  // namespace eng
