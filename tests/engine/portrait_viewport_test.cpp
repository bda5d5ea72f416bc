/*
 * Feeds window sizes to portraitViewport and compares the returned rectangle field by field, for
 * shapes kept whole, shapes cut down and sizes with a zero side.
 */
#include "engine/core/portrait_viewport.h"

#include <gtest/gtest.h>

namespace eng {
namespace {

// For 800 x 600 the width is 600 * 3 / 4 = 450, leaving 175 on each side. For 500 x 1400 the
// height is 500 * 21 / 9, rounded to 1167; of the 233 spare rows, 116 come before the picture.
TEST(PortraitViewport, PhoneShapesAreWholeOthersTheNearestPortraitCentred) {
    const struct {
        int w, h;
        PixelRect expected;
    } cases[] = {
        {540, 960, {0, 0, 540, 960}},       // 9:16
        {1080, 2340, {0, 0, 1080, 2340}},   // 9:19.5
        {900, 2100, {0, 0, 900, 2100}},     // 9:21, the narrowest kept whole
        {768, 1024, {0, 0, 768, 1024}},     // 3:4, the widest kept whole
        {800, 600, {175, 0, 450, 600}},     // landscape: 3:4 between bars
        {1920, 1080, {555, 0, 810, 1080}},  //
        {1000, 1000, {125, 0, 750, 1000}},  // square
        {500, 1400, {0, 116, 500, 1167}},   // taller than 9:21: bars above and below
        {0, 600, {}},
        {800, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const PixelRect r = portraitViewport(c.w, c.h);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

}  // namespace
}  // namespace eng
