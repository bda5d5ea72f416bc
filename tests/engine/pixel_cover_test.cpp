#include "engine/render/pixel_cover.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/render/image.h"
#include "render_fixture.h"

namespace eng::testing {
namespace {

using Kind = RowBand::Kind;
using AlphaAt = std::function<std::uint8_t(int x, int y)>;

std::vector<std::uint8_t> picture(int w, int h, const AlphaAt& alphaAt) {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.insert(px.end(), {static_cast<std::uint8_t>(5 * x), static_cast<std::uint8_t>(5 * y),
                                 90, alphaAt(x, y)});
    return px;
}

// What drawing in bands relies on: the bands cover every row once, in order; a band left out
// or drawn without blending holds only see-through or only opaque pixels, and so do the rows
// beside it, which linear filtering reads too.
void expectBandsHold(const std::vector<RowBand>& bands, int w, int h, const AlphaAt& alphaAt) {
    int next = 0;
    for (const RowBand& b : bands) {
        EXPECT_EQ(b.row0, next);
        ASSERT_LT(b.row0, b.row1);
        next = b.row1;
        const int from = std::max(0, b.row0 - 1), to = std::min(h, b.row1 + 1);
        for (int y = from; y < to; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inBand = y >= b.row0 && y < b.row1;
                int want = -1;  // any alpha
                if (b.kind == Kind::Clear && inBand) want = 0;
                if (b.kind == Kind::Opaque) want = 255;
                if (b.kind == Kind::Mixed && b.col1 > 0 && (x < b.col0 || x >= b.col1)) want = 0;
                // The middle's rows and columns, and one past each edge.
                if (b.kind == Kind::Mixed && b.in1 > b.in0 && x >= b.in0 - 1 && x <= b.in1)
                    want = 255;
                if (want >= 0) {
                    EXPECT_EQ(alphaAt(x, y), want) << x << ", " << y;
                }
            }
    }
    if (!bands.empty()) {
        EXPECT_EQ(next, h);
    }
}

TEST(PixelCoverTest, FindsOpaqueFlatAndBandedPictures) {
    struct Case {
        const char* name;
        int w, h;
        AlphaAt alphaAt;
        bool opaque, banded;
    };
    const Case cases[] = {
        {"opaque", 30, 30, [](int, int) { return 255; }, true, false},
        {"half see-through", 30, 30, [](int, int) { return 128; }, false, false},
        // A frame around a window: 12 opaque rows, 20 see-through, 12 half see-through.
        {"window", 40, 44, [](int, int y) { return y < 12   ? 255
                                                   : y < 32 ? 0
                                                            : 128; }, false, true},
        // Too few see-through rows to be worth the pieces.
        {"thin gap", 40, 44, [](int, int y) { return y >= 20 && y < 28 ? 0 : 255; }, false, false},
        // A tray: 20 see-through rows, then an opaque middle between half see-through sides.
        {"tray", 40, 44,
         [](int x, int y) {
             if (y < 20 || x < 3 || x >= 37) return 0;
             return x < 6 || x >= 34 ? 128 : 255;
         },
         false, true},
        // A panel narrowing row by row: each run of rows with about the same opaque middle
        // is next to rows whose middle is a column narrower.
        {"taper", 60, 36,
         [](int x, int y) {
             if (y < 20 || x < 4 || x >= 56) return 0;
             const int k = y - 20;
             return x >= 10 + k && x < 50 - k ? 255 : 128;
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelCover cover = coverOf(picture(c.w, c.h, c.alphaAt), c.w, c.h);
        EXPECT_EQ(cover.opaque, c.opaque);
        EXPECT_FALSE(cover.flat);  // the colours differ from pixel to pixel
        EXPECT_EQ(!cover.bands.empty(), c.banded);
        expectBandsHold(cover.bands, c.w, c.h, c.alphaAt);
    }

    // One colour throughout, a dimming backdrop.
    std::vector<std::uint8_t> dim;
    for (int i = 0; i < 64; ++i) dim.insert(dim.end(), {0, 0, 0, 150});
    const PixelCover flat = coverOf(dim, 8, 8);
    EXPECT_TRUE(flat.flat);
    EXPECT_EQ(flat.flatColor, (Color4B{0, 0, 0, 150}));
    // Pixels that do not match their size say nothing.
    const PixelCover wrong = coverOf(dim, 9, 8);
    EXPECT_FALSE(wrong.opaque || wrong.flat || !wrong.bands.empty());
}

class PixelCoverDecodeTest : public RenderDataTest {};

TEST_F(PixelCoverDecodeTest, ComesWithPixelsDecodedOnAWorker) {
    for (const auto& [file, opaque] :
         {std::pair{"marked.webp", true}, std::pair{"dot.png", false}}) {
        SCOPED_TRACE(file);
        auto image = ImageCache::get().load(file);
        ASSERT_NE(image, nullptr);
        image->prefetch();
        ImageCache::get().waitUntilIdle();
        ASSERT_TRUE(image->isReady());
        const auto pixels = image->pixels();
        const PixelCover found = coverOf(pixels->rgba, pixels->width, pixels->height);
        EXPECT_EQ(pixels->cover.opaque, opaque);
        EXPECT_EQ(pixels->cover.opaque, found.opaque);
        EXPECT_EQ(pixels->cover.flat, found.flat);
        EXPECT_EQ(pixels->cover.bands, found.bands);
    }
}

}  // namespace
}  // namespace eng::testing
