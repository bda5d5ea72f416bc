/*
 * Measures and renders short strings with a real font from the render test data and checks sizes
 * and ink. Label sizes are read straight after each setter, with no frame run in between, so the
 * label must be up to date by the time its size is asked for. Layout is checked through
 * measureText, and drawing through renderText, whose picture is read back by its alpha bytes. A
 * font that cannot be loaded must lead to empty sizes and a single warning, not a failure.
 */
#include "engine/scene/label.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "engine/render/font.h"
#include "engine/render/image.h"
#include "render_fixture.h"

namespace eng::testing {
namespace {

class LabelTest : public RenderDataTest {};

constexpr const char* kFont = "DejaVuSans.ttf";

TEST_F(LabelTest, ContentSizeIsTheTextsSizeAndFollowsChangesAtOnce) {
    auto label = Label::createWithTTF("Level 1", kFont, 30);
    EXPECT_EQ(label->anchorPoint(), (Vec2{0.5f, 0.5f}));
    const Size one = label->contentSize();
    EXPECT_GT(one.width, 60);
    EXPECT_GT(one.height, 25);
    EXPECT_LT(one.height, 60);

    label->setString("Level 1000");
    EXPECT_GT(label->contentSize().width, one.width);
    // The height comes from the font and the number of lines, so three more digits leave it
    // exactly equal.
    EXPECT_EQ(label->contentSize().height, one.height);

    label->setFontSize(60);
    // Twice the size should give about twice the width; the slack of 6 is there because text
    // widths need not scale exactly.
    EXPECT_NEAR(label->contentSize().width, 2 * measureText(kFont, 30, "Level 1000").width, 6);
    EXPECT_GT(label->contentSize().height, 1.8f * one.height);

    label->setString("");
    EXPECT_EQ(label->contentSize(), (Size{}));
}

TEST_F(LabelTest, LinesStackAndTheWidestSetsTheWidth) {
    const Size one = measureText(kFont, 20, "short");
    const Size wide = measureText(kFont, 20, "a much longer line");
    const Size two = measureText(kFont, 20, "short\na much longer line");
    EXPECT_EQ(two.width, wide.width);
    EXPECT_GT(two.height, 1.8f * one.height);
}

TEST_F(LabelTest, InfinitySignIsInTheFontAndRenders) {
    // The lives counter shows U+221E; a font without it would draw an empty box.
    ASSERT_EQ(TTF_WasInit() > 0 || measureText(kFont, 20, "x").width > 0, true);
    const std::string path = kRenderData + "/" + kFont;
    TTF_Font* font = TTF_OpenFont(path.c_str(), 20);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(TTF_GlyphIsProvided32(font, 0x221E));
    TTF_CloseFont(font);

    auto image = renderText(kFont, 40, "\xE2\x88\x9E", Color3B{}, 1);
    ASSERT_NE(image, nullptr);
    int covered = 0;
    // Keep the result of pixels() in a local, because px is a reference into what it points to.
    const auto pixels = image->pixels();
    const auto& px = pixels->rgba;
    // Pixels are four bytes with alpha last, so index 3 is the first alpha and each step of 4
    // reaches the next one.
    for (std::size_t i = 3; i < px.size(); i += 4) covered += px[i] > 128;
    EXPECT_GT(covered, 30);
}

TEST_F(LabelTest, MissingFontGivesAnEmptyLabelAndOneWarning) {
    std::unique_ptr<Label> label;
    const std::string err = stderrOf([&] {
        label = Label::createWithTTF("Hello", "nofont.ttf", 30);
        label->setString("Hello again");
        // Another text and size, yet still no second warning: neither is part of what makes a
        // warning new.
        Label::createWithTTF("x", "nofont.ttf", 12);
    });
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_EQ(label->contentSize(), (Size{}));
    EXPECT_EQ(label->string(), "Hello again");
    stderrOf([&] { EXPECT_EQ(measureText("notapicture.png", 20, "x"), (Size{})); });
}

TEST_F(LabelTest, RenderedTextIsAlignedPerLine) {
    // Coverage of the short line sits left, centre or right within the wide one's width.
    auto firstInkColumn = [](const Image& image) {
        const auto pixels = image.pixels();
        const auto& px = pixels->rgba;
        // Columns form the outer loop, so the first hit is the leftmost ink. Only the top half is
        // scanned, since the wide second line has ink near column 0 whatever the alignment.
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height() / 2; ++y)
                if (px[static_cast<std::size_t>(y * image.width() + x) * 4 + 3] > 100) return x;
        return -1;
    };
    const std::string text = "i\nwide wide wide";
    auto left = renderText(kFont, 20, text, Color3B{}, 0);
    auto centre = renderText(kFont, 20, text, Color3B{}, 1);
    auto right = renderText(kFont, 20, text, Color3B{}, 2);
    ASSERT_TRUE(left && centre && right);
    EXPECT_LT(firstInkColumn(*left), 5);
    // The left picture's width serves for all three, as the same wide line sets it.
    EXPECT_NEAR(firstInkColumn(*centre), left->width() / 2, 6);
    EXPECT_GT(firstInkColumn(*right), left->width() - 12);
}

}  // namespace
}  // namespace eng::testing
