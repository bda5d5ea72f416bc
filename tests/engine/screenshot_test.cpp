// A frame drawn for real through the software renderer, saved as PNG and read back pixel by
// pixel: placement, rotation, mirroring, scaling, blending, text and particles together.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/backend/headless/headless_backend.h"
#include "engine/base/random.h"
#include "engine/core/application.h"
#include "engine/core/director.h"
#include "engine/render/image.h"
#include "engine/scene/label.h"
#include "engine/scene/layer.h"
#include "engine/scene/loading_bar.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/sprite.h"
#include "render_fixture.h"

namespace eng::testing {
namespace {

struct SceneApp : Application {
    bool onLaunchFinished() override {
        Director& d = Director::get();
        d.setDesignResolution({768, 1024}, FitPolicy::FixedWidth);
        d.setSurface(d.createSurface("Shot"));
        d.runWithScene(Scene::create());
        return true;
    }
    void onEnteredBackground() override {}
    void onEnteringForeground() override {}
};

class ScreenshotTest : public RenderDataTest {
protected:
    void SetUp() override {
        RenderDataTest::SetUp();
        Director::reset();
        seedRandom(3);
        ASSERT_TRUE(backend_.launch(app_));
    }
    void TearDown() override {
        Director::reset();
        RenderDataTest::TearDown();
    }
    Scene& scene() { return *Director::get().runningScene(); }
    // Marked picture: 40 x 20, left quarter red, rest blue, top-left 4 x 4 yellow.
    Sprite* marked(Vec2 at, float sx, float sy, float rotation = 0) {
        Sprite* s = scene().addChild(Sprite::create("marked.webp"));
        s->setPosition(at);
        s->setScale(sx, sy);
        s->setRotation(rotation);
        return s;
    }
    Color4B pixel(int xPoint, int yPoint) const {
        const int y = h_ - 1 - yPoint;  // frame rows run top-down
        const std::uint8_t* p = &px_[static_cast<std::size_t>(y * w_ + xPoint) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    void shoot(const std::string& name) {
        const std::string path = std::string(VELMORA_BINARY_DIR) + "/" + name;
        std::string error;
        ASSERT_TRUE(backend_.saveScreenshot(path, &error)) << error;
        ASSERT_TRUE(decodeImageFile(path, w_, h_, px_, &error)) << error;
        ASSERT_EQ(w_, 768);
        ASSERT_EQ(h_, 1024);
    }

    SceneApp app_;
    HeadlessBackend backend_{{768, 1024}};
    std::vector<std::uint8_t> px_;
    int w_ = 0, h_ = 0;
};

constexpr Color4B kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kYellow{255, 255, 0, 255},
    kBlack{0, 0, 0, 255};

TEST_F(ScreenshotTest, SpritesTextLayersAndParticlesLandWhereTheyShould) {
    marked({150, 900}, 4, 4);      // x 70..230, y 860..940
    marked({450, 900}, -4, 4);     // mirrored: x 370..530
    marked({150, 650}, 4, 4, 90);  // a quarter turn clockwise: x 110..190, y 570..730
    marked({400, 650}, 4, 4);      // x 320..480, y 610..690, under the veil
    auto veil = LayerColor::create({255, 255, 255, 128}, 200, 100);
    veil->setPosition(300, 600);  // x 300..500, y 600..700
    scene().addChild(std::move(veil));
    auto label = Label::createWithTTF("Velmora \xE2\x88\x9E", "DejaVuSans.ttf", 48);
    label->setTextColor({255, 255, 0});
    label->setPosition(384, 400);
    Label* text = scene().addChild(std::move(label));
    auto bar = LoadingBar::create("marked.webp", 50);
    bar->setPosition(384, 200);  // x 304..464 in full, drawn 304..384
    bar->setScale(4);
    scene().addChild(std::move(bar));
    std::optional<ParticleConfig> spray = ParticleConfig::loadFromFile("gravity.plist", nullptr);
    ASSERT_TRUE(spray.has_value());
    spray->angleVar = 35;
    spray->speedVar = 40;
    auto sparks = std::make_unique<ParticleSystem>(*spray, "gravity.plist");
    sparks->setPosition(640, 250);
    ParticleSystem* fx = scene().addChild(std::move(sparks));
    Sprite* tilted = marked({640, 520}, 3, 3, 30);  // an arbitrary turn: corners off the axes
    backend_.stepFrames(20);
    ASSERT_GT(fx->particleCount(), 5);
    shoot("screenshot_test.png");

    // Plain: red quarter on the left, yellow mark top-left.
    EXPECT_EQ(pixel(90, 900), kRed);
    EXPECT_EQ(pixel(200, 900), kBlue);
    EXPECT_EQ(pixel(74, 936), kYellow);
    EXPECT_EQ(pixel(66, 900), kBlack);
    // Mirrored: the left-marked quarter and the mark show on the right.
    EXPECT_EQ(pixel(510, 900), kRed);
    EXPECT_EQ(pixel(400, 900), kBlue);
    EXPECT_EQ(pixel(526, 936), kYellow);
    EXPECT_EQ(pixel(374, 936), kBlue);
    // Rotated clockwise: the left edge is now on top, the top-left mark at the top right.
    EXPECT_EQ(pixel(150, 715), kRed);
    EXPECT_EQ(pixel(150, 600), kBlue);
    EXPECT_EQ(pixel(186, 726), kYellow);
    EXPECT_EQ(pixel(100, 650), kBlack);
    // The half-white veil halves everything under it.
    auto near = [](Color4B c, Color4B want) {
        return std::abs(c.r - want.r) <= 3 && std::abs(c.g - want.g) <= 3 &&
               std::abs(c.b - want.b) <= 3;
    };
    EXPECT_PRED2(near, pixel(420, 650), (Color4B{128, 128, 255, 255}));  // over blue
    EXPECT_PRED2(near, pixel(340, 650), (Color4B{255, 128, 128, 255}));  // over red
    EXPECT_PRED2(near, pixel(310, 605), (Color4B{128, 128, 128, 255}));  // over black
    EXPECT_EQ(pixel(420, 720), kBlack);
    // The loading bar stops half-way.
    EXPECT_EQ(pixel(320, 200), kRed);
    EXPECT_EQ(pixel(370, 200), kBlue);
    EXPECT_EQ(pixel(400, 200), kBlack);
    // Yellow text inside the label's box and nowhere outside it.
    const Rect box = text->boundingBox();
    int inked = 0;
    for (int y = static_cast<int>(box.minY()); y < static_cast<int>(box.maxY()); ++y)
        for (int x = static_cast<int>(box.minX()); x < static_cast<int>(box.maxX()); ++x) {
            const Color4B c = pixel(x, y);
            inked += c.r > 200 && c.g > 200 && c.b < 60;
        }
    EXPECT_GT(inked, 1000);
    EXPECT_EQ(pixel(static_cast<int>(box.minX()) - 3, 400), kBlack);
    // Turned 30 degrees clockwise about its centre: the left (red) end drops and moves right.
    EXPECT_EQ(pixel(640, 520), kBlue);
    const Vec2 redEnd = tilted->convertToWorldSpace({5, 10});
    EXPECT_EQ(pixel(static_cast<int>(redEnd.x), static_cast<int>(redEnd.y)), kRed);
    EXPECT_GT(redEnd.y, 520 + 10);
    EXPECT_EQ(pixel(640 - 57, 520 - 28), kBlack);  // the unturned bottom-left corner
    // Some sparks glow around the emitter.
    int lit = 0;
    for (int y = 200; y < 380; ++y)
        for (int x = 560; x < 720; ++x) lit += pixel(x, y).r > 60;
    EXPECT_GT(lit, 50);
}

TEST_F(ScreenshotTest, APictureDecodedForItsShownScaleLooksTheSame) {
    Sprite* small = scene().addChild(Sprite::create("gradient.webp"));  // 400 x 200
    small->setPosition(384, 500);
    small->setScale(0.42f);
    small->setPictureScaleHint(0.42f);
    backend_.stepFrames(1);
    shoot("screenshot_scale_hint.png");
    EXPECT_LT(small->image()->pixelWidth(), 200);
    EXPECT_EQ(small->contentSize(), (Size{400, 200}));
    const std::vector<std::uint8_t> hinted = px_;
    // A second, full-size drawer of the same picture brings the full decode back.
    Sprite* big = scene().addChild(Sprite::create("gradient.webp"));
    big->setPosition(384, 850);
    backend_.stepFrames(1);
    shoot("screenshot_full_decode.png");
    EXPECT_EQ(small->image()->pixelWidth(), 400);
    int worst = 0;
    for (int y = 460; y <= 540; y += 4)
        for (int x = 300; x <= 468; x += 4) {
            const std::size_t i = static_cast<std::size_t>((h_ - 1 - y) * w_ + x) * 4;
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(int{hinted[i + k]} - int{px_[i + k]}));
        }
    EXPECT_LE(worst, 12);
    EXPECT_NEAR(pixel(384 + 80, 500).r, 240, 15);
}

TEST_F(ScreenshotTest, TransitionsDrawOffscreenFadesAndPies) {
    auto red = LayerColor::create({255, 0, 0, 255});
    scene().addChild(std::move(red));
    backend_.stepFrames(1);
    auto next = Scene::create();
    auto blue = LayerColor::create({0, 0, 255, 255});
    next->addChild(std::move(blue));
    Director::get().replaceScene(std::move(next), Transition::radialWipe(1.0f));
    backend_.stepFrames(15);  // a quarter of the turn (give or take a frame)
    shoot("screenshot_pie.png");
    EXPECT_EQ(pixel(600, 900), kBlue);  // top right: swept
    EXPECT_EQ(pixel(150, 900), kRed);   // top left: not yet
    EXPECT_EQ(pixel(150, 100), kRed);
    EXPECT_EQ(pixel(600, 100), kRed);  // bottom right: after 3 o'clock

    backend_.stepFrames(60);
    auto last = Scene::create();
    last->addChild(LayerColor::create({0, 255, 0, 255}));
    Director::get().replaceScene(std::move(last), Transition::fade(1.0f));
    backend_.stepFrames(15);  // old scene a quarter of the way to black
    shoot("screenshot_fade.png");
    const Color4B c = pixel(384, 512);
    EXPECT_EQ(c.r, 0);
    EXPECT_NEAR(c.b, 128, 12);
    EXPECT_EQ(c.g, 0);
}

}  // namespace
}  // namespace eng::testing
