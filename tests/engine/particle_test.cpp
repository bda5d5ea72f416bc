/*
 * Tests particle effects from their text description to the quads they draw. Descriptions are
 * parsed into a config, either from files in the test data or from small texts built here, and bad
 * ones must be refused with a reason. Systems are then stepped by hand with fixed time steps, and
 * their counts, positions and colours are compared with values worked out from the config. The
 * last test puts a system into a running scene, where the frame driver steps and draws it. Random
 * numbers are seeded, so variation is repeatable.
 */
#include "engine/scene/particle_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/base/random.h"
#include "engine/core/director.h"
#include "engine/core/frame_driver.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/scene/layer.h"
#include "engine_fixture.h"
#include "render_fixture.h"

namespace eng::testing {
namespace {

// One frame at 60 per second, so 12 steps make 0.2 s and 60 make a full second.
constexpr float kDt = 1.0f / 60.0f;

// Wraps keys and values in the smallest complete document. The body goes in as it is, so it must
// already be well-formed XML unless the test wants a failure.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>";
}

class ParticleTest : public RenderDataTest {
protected:
    void SetUp() override {
        RenderDataTest::SetUp();
        // Runs before each test, so the numbers drawn do not depend on which tests ran earlier.
        seedRandom(7);
    }
    // A failed parse is reported and a default config returned, so the optional is never read
    // while empty. ASSERT macros cannot be used here, because they return without a value.
    static ParticleConfig mustParse(const std::string& text) {
        std::string error;
        std::optional<ParticleConfig> c = ParticleConfig::parse(text, &error);
        EXPECT_TRUE(c.has_value()) << error;
        return c ? *c : ParticleConfig{};
    }
    // The same for a description stored in the test data.
    static ParticleConfig fixture(const char* file) {
        std::string error;
        std::optional<ParticleConfig> c = ParticleConfig::loadFromFile(file, &error);
        EXPECT_TRUE(c.has_value()) << error;
        return c ? *c : ParticleConfig{};
    }
};

TEST_F(ParticleTest, ReadsTheGravityDescription) {
    const ParticleConfig c = fixture("gravity.plist");
    EXPECT_EQ(c.mode, ParticleConfig::EmitterMode::Gravity);
    EXPECT_EQ(c.maxParticles, 50);
    EXPECT_FLOAT_EQ(c.duration, 0.5f);
    EXPECT_FLOAT_EQ(c.emissionRate, 50.0f);  // absent: maxParticles / particleLifespan
    EXPECT_FLOAT_EQ(c.speed, 100);
    EXPECT_EQ(c.gravity, (Vec2{0, -100}));
    EXPECT_FLOAT_EQ(c.startColor.g, 0.5f);
    EXPECT_FLOAT_EQ(c.endColor.a, 0.0f);
    // The negative value is kept as read. It means that the end size equals the start size, which
    // the gravity test checks on a drawn quad.
    EXPECT_FLOAT_EQ(c.endSize, -1);
    EXPECT_EQ(c.blend, ParticleConfig::Blend::Additive);
    ASSERT_NE(c.texture, nullptr);
    EXPECT_EQ(c.texture->width(), 16);
}

TEST_F(ParticleTest, ReadsTheRadiusDescriptionWithAnEmbeddedTexture) {
    // The named texture is not in the pack; the gzip'd copy inside the file stands in.
    const ParticleConfig c = fixture("radius.plist");
    EXPECT_EQ(c.mode, ParticleConfig::EmitterMode::Radius);
    EXPECT_FLOAT_EQ(c.emissionRate, 10);
    EXPECT_FLOAT_EQ(c.startRadius, 100);
    EXPECT_FLOAT_EQ(c.endRadius, 0);
    EXPECT_FLOAT_EQ(c.rotatePerSecond, 90);
    EXPECT_FLOAT_EQ(c.endSpin, 180);
    EXPECT_EQ(c.blend, ParticleConfig::Blend::Premultiplied);
    ASSERT_NE(c.texture, nullptr);
    EXPECT_EQ(c.texture->width(), 16);
    // Four bytes per pixel: 16 * 16 * 4 = 1024, so the embedded picture was unpacked completely.
    EXPECT_EQ(c.texture->pixels()->rgba.size(), 16u * 16u * 4u);

    const ParticleConfig raw = fixture("raw_texture.plist");  // plain base64 PNG, no gzip
    ASSERT_NE(raw.texture, nullptr);
    EXPECT_EQ(raw.texture->height(), 16);
    EXPECT_FLOAT_EQ(raw.emissionRate, 2.5f);
}

TEST_F(ParticleTest, BlendFactorsMapToModes) {
    struct Case {
        int src, dst;
        ParticleConfig::Blend blend;
    };
    // The source code alone does not settle the mode: 770 gives Alpha or Additive depending on the
    // destination, and 1 gives Additive or Premultiplied.
    for (const Case& c : {Case{770, 771, ParticleConfig::Blend::Alpha},
                          Case{770, 1, ParticleConfig::Blend::Additive},
                          Case{1, 1, ParticleConfig::Blend::Additive},
                          Case{1, 771, ParticleConfig::Blend::Premultiplied}}) {
        const ParticleConfig p =
            mustParse(plist("<key>blendFuncSource</key><integer>" + std::to_string(c.src) +
                            "</integer><key>blendFuncDestination</key><integer>" +
                            std::to_string(c.dst) + "</integer>"));
        EXPECT_EQ(p.blend, c.blend) << c.src << "/" << c.dst;
    }
}

TEST_F(ParticleTest, OutOfRangeCodesAndNumbersAreClampedNotWrapped) {
    struct Case {
        const char* name;
        // The codes are kept as text so that a row can hold values that fit neither an int nor a
        // float.
        const char* type;  // emitterType
        const char* src;   // blendFuncSource (destination 1)
        ParticleConfig::EmitterMode mode;
        ParticleConfig::Blend blend;
    };
    using Mode = ParticleConfig::EmitterMode;
    using Blend = ParticleConfig::Blend;
    for (const Case& c : {
             // Fractions are cut off, so 1.75 counts as 1 and 770.5 as 770. The big pair is 2^32 +
             // 1 and 2^32 + 770: keeping only the low 32 bits would give 1 and 770 and wrongly
             // select Radius and Additive. Values outside the int range must end in Gravity and
             // Alpha instead, and converting them without a range check would be undefined
             // behaviour.
             Case{"in range", "1", "770", Mode::Radius, Blend::Additive},
             Case{"fraction", "1.75", "770.5", Mode::Radius, Blend::Additive},
             Case{"2^32 + 1 does not wrap to 1", "4294967297", "4294968066", Mode::Gravity,
                  Blend::Alpha},
             Case{"beyond float", "1e300", "-1e300", Mode::Gravity, Blend::Alpha},
             Case{"beyond int", "3e9", "-3e9", Mode::Gravity, Blend::Alpha},
         }) {
        const ParticleConfig p =
            mustParse(plist(std::string("<key>emitterType</key><real>") + c.type +
                            "</real><key>blendFuncSource</key><real>" + c.src +
                            "</real><key>blendFuncDestination</key><integer>1</integer>"
                            "<key>startParticleSize</key><real>1e300</real>"));
        EXPECT_EQ(p.mode, c.mode) << c.name;
        EXPECT_EQ(p.blend, c.blend) << c.name;
        // The start size is given as 1e300, which is too large for a float, and must not turn into
        // infinity.
        EXPECT_TRUE(std::isfinite(p.startSize)) << c.name;
    }
}

TEST_F(ParticleTest, MalformedDescriptionsAreRefusedWithAReason) {
    struct Case {
        const char* what;
        std::string text;
        // A part of the message that must appear, mostly the key or file at fault, so a refusal
        // for some other reason does not pass.
        const char* reasonHas;
    };
    // The rows go from a broken document, through bad numbers and values, to textures that fail at
    // successive stages: finding the file, base64, unpacking and reading the picture.
    const std::vector<Case> cases = {
        {"not XML", "<plist><dict><key>angle</key><real>1</real>", "XML"},
        {"empty", "", "XML"},
        {"no dict", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>", "dict"},
        {"letters for a number", plist("<key>speed</key><real>fast</real>"), "speed"},
        {"trailing junk", plist("<key>angle</key><real>90deg</real>"), "angle"},
        {"empty number", plist("<key>duration</key><real></real>"), "duration"},
        {"string that is not a number", plist("<key>maxParticles</key><string>many</string>"),
         "maxParticles"},
        {"negative maxParticles", plist("<key>maxParticles</key><integer>-3</integer>"),
         "maxParticles"},
        {"negative emission rate", plist("<key>emissionRate</key><real>-1</real>"), "emissionRate"},
        {"key without value", plist("<key>angle</key>"), "angle"},
        {"value of an unknown kind", plist("<key>angle</key><array/>"), "angle"},
        {"missing texture file", plist("<key>textureFileName</key><string>gone.png</string>"),
         "gone.png"},
        {"texture data not base64", plist("<key>textureImageData</key><string>!!!!</string>"),
         "base64"},
        {"texture data not a picture",
         plist("<key>textureImageData</key><string>aGVsbG8gd29ybGQ=</string>"), "textureImageData"},
        {"texture data a broken gzip",
         plist("<key>textureImageData</key><string>H4sIAAAAAAAAA2VycnJy</string>"), "inflate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(ParticleConfig::parse(c.text, &error).has_value());
        EXPECT_NE(error.find(c.reasonHas), std::string::npos) << error;
    }
}

TEST_F(ParticleTest, MissingOrBrokenFilesGiveNoSystemAndOneWarning) {
    std::string error;
    EXPECT_FALSE(ParticleConfig::loadFromFile("nothing.plist", &error).has_value());
    EXPECT_NE(error.find("nothing.plist"), std::string::npos);
    const std::string err = stderrOf([] {
        EXPECT_EQ(ParticleSystem::create("nothing.plist"), nullptr);
        EXPECT_EQ(ParticleSystem::create("nothing.plist"), nullptr);
        EXPECT_EQ(ParticleSystem::create("dot.png"), nullptr);
    });
    // Three failed attempts give two lines: the repeated name warns once, and the picture that is
    // not a description warns for itself.
    EXPECT_EQ(lines(err), 2) << err;
}

TEST_F(ParticleTest, EmitsAtItsRateUpToTheLimitStopsAfterItsDurationAndThenEmpties) {
    ParticleSystem system(fixture("gravity.plist"), "gravity.plist");  // 50/s, 0.5 s, life 1 s
    for (int i = 0; i < 12; ++i) system.update(kDt);                   // 0.2 s
    // 0.2 s at 50 per second gives 10 particles; the slack of 1 allows for rounding at the step
    // borders.
    EXPECT_NEAR(system.particleCount(), 10, 1);
    for (int i = 0; i < 24; ++i) system.update(kDt);  // 0.6 s
    EXPECT_FALSE(system.isEmitting());
    EXPECT_TRUE(system.isActive());
    // 36 steps have passed, but emission ended at 0.5 s, so there are 25 and not 30. The system
    // stays active while any of them live.
    EXPECT_NEAR(system.particleCount(), 25, 1);
    for (int i = 0; i < 60; ++i) system.update(kDt);  // 1.6 s: every particle has lived its second
    // The last particles were born at about 0.5 s and live 1 s, so they are gone by about 1.5 s.
    EXPECT_EQ(system.particleCount(), 0);
    EXPECT_FALSE(system.isActive());

    system.resetSystem();
    EXPECT_TRUE(system.isEmitting());
    system.setDuration(0.1f);  // counted from now
    for (int i = 0; i < 12; ++i) system.update(kDt);
    EXPECT_FALSE(system.isEmitting());
    // The new duration allows 0.1 s * 50 = 5 particles; the other 0.1 s of stepping adds none.
    EXPECT_NEAR(system.particleCount(), 5, 1);

    ParticleConfig flood = fixture("gravity.plist");
    flood.emissionRate = 10000;
    // A negative duration means that emission never ends, so only the particle limit can hold back
    // the count.
    flood.duration = -1;
    ParticleSystem full(flood, "");
    for (int i = 0; i < 120; ++i) full.update(kDt);
    // Two seconds at 10000 per second would make 20000 particles, but the limit is 50. Older ones
    // die after a second and are replaced, so the count is still full at the end.
    EXPECT_EQ(full.particleCount(), 50);
    EXPECT_TRUE(full.isEmitting());
}

TEST_F(ParticleTest, GravityModeMovesColoursAndKeepsSize) {
    ParticleConfig c = fixture("gravity.plist");
    c.maxParticles = 1;
    // At 1000 per second the first step of 0.001 s is just long enough to emit one particle, which
    // is then almost unaged when the flight starts.
    c.emissionRate = 1000;
    ParticleSystem system(c, "");
    system.update(0.001f);
    ASSERT_EQ(system.particleCount(), 1);
    RecordingRenderer r;
    for (int i = 0; i < 30; ++i) system.update(kDt);  // about 0.5 s of flight
    system.draw(r, Affine::identity(), 255);
    ASSERT_EQ(r.ops.size(), 1u);
    const Quad& q = r.ops[0].quad;
    // The midpoint of two opposite corners is the particle's centre, whatever its size or spin.
    const Vec2 centre = (q.bl + q.tr) * 0.5f;
    // Up at 100/s against a pull of 100/s^2: y = 100 t - 50 t^2, about 37.5 at t = 0.5.
    EXPECT_NEAR(centre.x, 0, 0.01);
    EXPECT_NEAR(centre.y, 37.5, 1.5);
    EXPECT_NEAR(q.br.x - q.bl.x, 16, 0.01);  // finishParticleSize -1 keeps the start size
    // Half-way from orange to blue, half faded.
    EXPECT_NEAR(r.ops[0].color.r, 128, 6);
    EXPECT_NEAR(r.ops[0].color.b, 128, 6);
    EXPECT_NEAR(r.ops[0].color.a, 128, 6);
}

TEST_F(ParticleTest, RadiusModeCirclesInwardsByTheTimeStepped) {
    // Each step's turn is worked out ahead for the frame length; frames of another length, and
    // changes between lengths, must still turn the particle by the time they stepped.
    struct Steps {
        int count;
        float dt;
    };
    // The first three rows step 0.5 s in total, in different pieces. The last steps 0.07 + 0.03 +
    // 0.3333 = 0.4333 s and changes length twice.
    const std::vector<std::vector<Steps>> cases = {
        {{30, kDt}},
        {{15, 2 * kDt}},
        {{10, kDt}, {5, 2 * kDt}, {10, kDt}},
        {{7, 0.01f}, {1, 0.03f}, {20, kDt}},
    };
    for (const std::vector<Steps>& steps : cases) {
        ParticleConfig c = fixture("radius.plist");  // radius 100 -> 0 over 1 s at 90 deg/s
        c.maxParticles = 1;
        ParticleSystem system(c, "");
        // At 10 per second the first particle is due after 0.1 s; the small extra makes sure that
        // rounding does not leave it unborn.
        system.update(0.1f + 1e-4f);
        ASSERT_EQ(system.particleCount(), 1);
        float seconds = 0.1f;  // its first step aged it too
        for (const Steps& run : steps)
            for (int i = 0; i < run.count; ++i) {
                system.update(run.dt);
                seconds += run.dt;
            }
        SCOPED_TRACE(seconds);
        RecordingRenderer r;
        system.draw(r, Affine::identity(), 255);
        ASSERT_EQ(r.ops.size(), 1u);
        const Vec2 centre = (r.ops[0].quad.bl + r.ops[0].quad.tr) * 0.5f;
        // From its start at angle 0 (placed at -radius on x): at 0.6 s radius 40, 54 degrees.
        EXPECT_NEAR(centre.length(), 100 * (1 - seconds), 0.5f);
        // Both coordinates are negated because the particle starts on the negative x side; this
        // makes its starting angle read as 0.
        const float deg = std::atan2(-centre.y, -centre.x) * 180.0f / 3.14159265f;
        EXPECT_NEAR(deg, 90 * seconds, 0.5f);
    }
}

TEST_F(ParticleTest, SameSeedSameParticles) {
    ParticleConfig c = fixture("gravity.plist");
    // Without these spreads the particles would hardly depend on the random numbers, and the
    // comparison would prove little.
    c.angleVar = 40;
    c.speedVar = 30;
    c.sourcePositionVar = {20, 5};
    auto run = [&] {
        // Seeding happens inside the lambda, so both runs draw the same sequence from its start.
        seedRandom(99);
        ParticleSystem s(c, "");
        for (int i = 0; i < 20; ++i) s.update(kDt);
        RecordingRenderer r;
        s.draw(r, Affine::identity(), 255);
        std::vector<float> xs;
        for (const auto& op : r.ops) xs.push_back(op.quad.bl.x);
        return xs;
    };
    const std::vector<float> a = run();
    // Guards against two empty lists passing as equal. 20 steps at 50 per second give about 16
    // particles.
    EXPECT_GT(a.size(), 10u);
    // Exact float equality is intended: the same seed and the same steps must repeat every bit.
    EXPECT_EQ(a, run());
}

// Adds a Director with a window-sized surface to the particle setup. On the way out the Director
// is reset first, so its scene is gone before the render fixture is taken down.
class ParticleSceneTest : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        Director::reset();
        Director::get().setSurface(std::make_unique<Surface>("test", Size{768, 1024}));
    }
    void TearDown() override {
        Director::reset();
        ParticleTest::TearDown();
    }
};

TEST_F(ParticleSceneTest, AdvancesOncePerFrameWhileRunningAndFollowsItsNode) {
    auto scene = Scene::create();
    // Take the plain pointer before the move, because the unique_ptr is empty afterwards and the
    // Director holds the scene.
    Scene* s = scene.get();
    Director::get().runWithScene(std::move(scene));
    auto made = ParticleSystem::create("radius.plist");
    ASSERT_NE(made, nullptr);
    ParticleSystem* system = s->addChild(std::move(made));
    system->setPosition(300, 400);
    system->setScale(2);
    // Nobody calls update here: being in the running scene is what makes the system advance.
    for (int i = 0; i < 60; ++i) FrameDriver::step(kDt);
    EXPECT_NEAR(system->particleCount(), 10, 1);  // 10 per second

    RecordingRenderer r;
    FrameDriver::draw(r);
    // One quad per particle and nothing else, since the scene has no other content.
    ASSERT_EQ(static_cast<int>(r.ops.size()), system->particleCount());
    for (const auto& op : r.ops) {
        const Vec2 c = (op.quad.bl + op.quad.tr) * 0.5f;
        // The node's scale of 2 doubles the largest radius of 100, and the distance is measured
        // from the node's position; 1 is slack.
        EXPECT_LE(c.distance({300, 400}), 2 * 100 + 1);  // scaled radius around the node
        // The length of the bottom edge is used instead of a difference in x, because these
        // particles spin. The scale makes it 2 * 16 = 32.
        EXPECT_GT(op.quad.br.distance(op.quad.bl), 2 * 16 - 0.5f);
    }

    system->removeFromParent();
    // Runs the frame that destroys the removed system, so the frame driver must cope with it
    // having left the scene with particles still alive.
    FrameDriver::step(kDt);
}

}  // namespace
}  // namespace eng::testing
