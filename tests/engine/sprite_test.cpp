/*
 * Checks what a sprite and a loading bar hand to the renderer, without drawing any pixels.
 * ImageDraws takes the renderer's place and keeps each drawImage call, so a test can compare
 * source, destination, tint and blend with values worked out by hand. The single-node tests call
 * draw with a chosen transform, while the parent test goes through visit, where a hidden or
 * flattened node cuts off its whole subtree. The last test runs on the shared Director and
 * ImageCache instead, and resets the Director before and after so that no scene leaks into or out
 * of it.
 */
#include "engine/scene/sprite.h"

#include <gtest/gtest.h>

#include "engine/core/director.h"
#include "engine/core/frame_driver.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/scene/layer.h"
#include "engine/scene/loading_bar.h"
#include "render_fixture.h"

namespace eng::testing {
namespace {

// Keeps the picture draws with their source rectangles.
struct ImageDraws : Renderer {
    struct Draw {
        // Points at the picture that was drawn, not at a copy, so it is valid only while something
        // else still holds that picture.
        const Image* image;
        Rect source;
        Quad dest;
        Color4B tint;
        BlendMode blend;
    };
    std::vector<Draw> draws;
    void beginFrame(Color4B) override {}
    void endFrame() override {}
    void drawImage(const Image& i, const Rect& s, const Quad& q, Color4B t, BlendMode b) override {
        draws.push_back({&i, s, q, t, b});
    }
    // The remaining calls are accepted and forgotten, so an empty draws list speaks of pictures
    // only: a plain coloured quad would not show in it.
    void drawQuad(const Quad&, Color4B) override {}
    void pushClip(const Rect&) override {}
    void popClip() override {}
    void beginOffscreen() override {}
    void endOffscreen() override {}
    void drawOffscreen(std::uint8_t) override {}
    void drawOffscreenPie(float) override {}
    void setViewport(Size) override {}
};

class SpriteTest : public RenderDataTest {};

TEST_F(SpriteTest, ContentSizeIsThePictureAndTheAnchorTheCentre) {
    auto sprite = Sprite::create("marked.webp");
    EXPECT_TRUE(sprite->hasPicture());
    EXPECT_EQ(sprite->contentSize(), (Size{40, 20}));
    EXPECT_EQ(sprite->anchorPoint(), (Vec2{0.5f, 0.5f}));
    sprite->setPosition(100, 50);
    // With the anchor in the middle, half the size lies on either side: 100 - 20 = 80 and 50 - 10
    // = 40.
    EXPECT_EQ(sprite->boundingBox(), (Rect{80, 40, 40, 20}));
}

TEST_F(SpriteTest, MissingPictureIsAnEmptySpriteThatDrawsNothing) {
    std::unique_ptr<Sprite> sprite;
    const std::string err = stderrOf([&] {
        sprite = Sprite::create("absent.webp");
        // Asking again for the same missing file must not warn again: the check below wants one
        // line for both.
        Sprite::create("absent.webp");
    });
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find("absent.webp"), std::string::npos);
    EXPECT_FALSE(sprite->hasPicture());
    EXPECT_EQ(sprite->contentSize(), (Size{}));
    ImageDraws r;
    sprite->draw(r, Affine::identity(), 255);
    EXPECT_TRUE(r.draws.empty());
}

TEST_F(SpriteTest, SetTextureReplacesThePictureAndTheSize) {
    auto sprite = Sprite::create("marked.webp");
    sprite->setTexture("gradient.webp");
    EXPECT_EQ(sprite->file(), "gradient.webp");
    EXPECT_EQ(sprite->contentSize(), (Size{400, 200}));
    stderrOf([&] { sprite->setTexture("absent.webp"); });
    EXPECT_FALSE(sprite->hasPicture());
    EXPECT_EQ(sprite->contentSize(), (Size{}));
    sprite->setTexture("marked.png");
    EXPECT_EQ(sprite->contentSize(), (Size{40, 20}));
    // An empty name clears the picture. The sprite was given one again just before, so the check
    // cannot pass on the earlier failure.
    sprite->setTexture("");
    EXPECT_FALSE(sprite->hasPicture());
}

TEST_F(SpriteTest, DrawsTheWholePictureOverItsContentWithTintAndOpacity) {
    auto sprite = Sprite::create("marked.webp");
    sprite->setColor({10, 20, 30});
    sprite->setAdditiveBlend(true);
    ImageDraws r;
    sprite->draw(r, Affine::translation(5, 7), 128);
    ASSERT_EQ(r.draws.size(), 1u);
    const auto& d = r.draws[0];
    EXPECT_EQ(d.source, (Rect{0, 0, 40, 20}));
    // The content box moved by (5, 7): its top right corner is at 5 + 40 = 45 and 7 + 20 = 27.
    EXPECT_EQ(d.dest.bl, (Vec2{5, 7}));
    EXPECT_EQ(d.dest.tr, (Vec2{45, 27}));
    EXPECT_EQ(d.tint, (Color4B{10, 20, 30, 128}));
    EXPECT_EQ(d.blend, BlendMode::Additive);
}

TEST_F(SpriteTest, ScaleHintDecodesSmallerButKeepsTheContentSize) {
    auto sprite = Sprite::create("gradient.webp");
    sprite->setPictureScaleHint(0.42f);
    sprite->setScale(0.42f);
    ImageDraws r;
    sprite->draw(r, Affine::identity(), 255);
    ASSERT_EQ(r.draws.size(), 1u);
    EXPECT_EQ(sprite->contentSize(), (Size{400, 200}));
    // The renderer decodes when it draws; here we ask as it would.
    const Image& image = *r.draws[0].image;
    image.pixels();
    // On screen the picture is 400 * 0.42 = 168 pixels wide, so a decode below 200 shows that the
    // hint was used.
    EXPECT_LT(image.pixelWidth(), 200);
    EXPECT_EQ(r.draws[0].source, (Rect{0, 0, 400, 200}));  // in full-picture pixels
}

// The pause panel waits at scale 0 for a whole level: nothing of it may be drawn, so none of its
// pictures is decoded.
TEST_F(SpriteTest, AHiddenOrFlattenedParentDrawsNoneOfItsSprites) {
    struct Case {
        const char* name;
        void (*setup)(Node& parent);
        std::size_t draws;
    };
    // A zero on either axis is enough to hide the subtree, but -1 only mirrors it and both nested
    // sprites must still be drawn.
    const Case cases[] = {
        {"shown", [](Node&) {}, 2},
        {"hidden", [](Node& p) { p.setVisible(false); }, 0},
        {"scaled to 0", [](Node& p) { p.setScale(0); }, 0},
        {"flat in x", [](Node& p) { p.setScaleX(0); }, 0},
        {"flat in y", [](Node& p) { p.setScaleY(0); }, 0},
        {"mirrored", [](Node& p) { p.setScale(-1); }, 2},
    };
    for (const Case& c : cases) {
        auto root = Node::create();
        Node* parent = root->addChild(Node::create());
        Node* child = parent->addChild(Sprite::create("marked.webp"));
        child->addChild(Sprite::create("gradient.webp"));
        c.setup(*parent);
        ImageDraws r;
        root->visit(r, Affine::identity(), 255);
        EXPECT_EQ(r.draws.size(), c.draws) << c.name;
    }
}

TEST_F(SpriteTest, LoadingBarShowsTheLeftPercentOfItsPicture) {
    struct Case {
        float set, expected;
    };
    // Values out of range are clamped: 150 reads back as 100 and -5 as 0.
    for (const Case& c : {Case{0, 0}, Case{25, 25}, Case{100, 100}, Case{150, 100}, Case{-5, 0}}) {
        SCOPED_TRACE(c.set);
        auto bar = LoadingBar::create("marked.webp", c.set);
        EXPECT_FLOAT_EQ(bar->percent(), c.expected);
        EXPECT_EQ(bar->contentSize(), (Size{40, 20}));  // the bar's size never shrinks
        ImageDraws r;
        bar->draw(r, Affine::identity(), 255);
        if (c.expected == 0) {
            EXPECT_TRUE(r.draws.empty());
            continue;
        }
        ASSERT_EQ(r.draws.size(), 1u);
        // Source and destination are cut alike, so the picture is not squeezed: at 25 percent w is
        // 10, and both end at x = 10.
        const float w = 40 * c.expected / 100;
        EXPECT_EQ(r.draws[0].source, (Rect{0, 0, w, 20}));
        EXPECT_EQ(r.draws[0].dest.br, (Vec2{w, 0}));
        EXPECT_EQ(r.draws[0].dest.tl, (Vec2{0, 20}));
    }
}

// A screen replaced takes its pictures along: what the cache holds follows what is on screen.
TEST_F(SpriteTest, AReplacedScreensPicturesLeaveTheCacheAndTheNextOnesStay) {
    Director::reset();
    Director::get().setSurface(std::make_unique<Surface>("test", Size{768, 1024}));
    auto first = Scene::create();
    first->addChild(Sprite::create("marked.webp"));
    first->addChild(Sprite::create("marked.png"));
    Director::get().runWithScene(std::move(first));
    FrameDriver::step(1.0f / 60.0f);
    // Weak, because a shared pointer kept here would itself hold the picture and hide whether the
    // scene change let it go.
    std::weak_ptr<Image> leaving = ImageCache::get().load("marked.webp");
    // The next screen shares one picture and had another asked for ahead.
    ImageCache::get().prefetch("gradient.webp");
    auto next = Scene::create();
    next->addChild(Sprite::create("marked.png"));
    Director::get().replaceScene(std::move(next));
    FrameDriver::step(1.0f / 60.0f);
    EXPECT_TRUE(leaving.expired());
    // The picture asked for ahead may still be loading in the background, so the cache is looked
    // at only when that work is over.
    ImageCache::get().waitUntilIdle();
    std::weak_ptr<Image> shared = ImageCache::get().load("marked.png");
    std::weak_ptr<Image> asked = ImageCache::get().load("gradient.webp");
    EXPECT_FALSE(shared.expired());
    EXPECT_FALSE(asked.expired());
    Director::reset();
}

}  // namespace
}  // namespace eng::testing
