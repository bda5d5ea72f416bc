// The find celebration: sounds cut off first, the glitter, the random particle and praise voice.
#include <gtest/gtest.h>

#include <deque>

#include "engine/base/random.h"
#include "engine/scene/particle_system.h"
#include "tests/game/play/play_fixture.h"

namespace {

// Checks what a find sets off: the burst and praise voice chosen by two random numbers, and the
// sound stop and burst that come with each find even when effects are off. The numbers are
// scripted through the engine's shared random source after the level opens, so that opening it
// cannot use them up, and the source is replaced after each test so that none reach a later one.
class CelebrationTest : public PlayTest {
protected:
    void TearDown() override { eng::setRandomSource({}); }
    // The next random numbers, in order.
    void nextRandoms(std::deque<std::uint32_t> values) {
        eng::setRandomSource([values]() mutable {
            // The lambda keeps its own copy of the queue; once that is spent, further draws get 0
            // instead of reading an empty deque.
            if (values.empty()) return 0u;
            const std::uint32_t v = values.front();
            values.pop_front();
            return v;
        });
    }
};

TEST_F(CelebrationTest, RandomNumbersPickTheParticleAndTheVoice) {
    // The rows fit unsigned remainders, the first number by 5 and the second by 7: 12 leaves 2 for
    // ExplodingRing, 13 leaves 6 for Perfect. 4294967295 leaves 0 and 3, which a signed -1 would
    // not.
    const struct {
        std::uint32_t first, second;
        const char* particle;
        const char* voice;
    } cases[] = {
        {0, 0, "yanhua.plist", "Fantastic!.mp3"},
        {6, 8, "dress.plist", "good.mp3"},
        {2, 2, "ExplodingRing.plist", "I like it.mp3"},
        {3, 3, "ExplodingRing.plist", "nice.mp3"},
        {4, 4, "Tool_Completion.plist", "nice1.mp3"},
        {4294967295u, 5, "yanhua.plist", "ohwow.mp3"},
        {12, 4294967295u, "ExplodingRing.plist", "nice.mp3"},
        {1, 13, "dress.plist", "Perfect.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ", " << c.second);
        Spot_Diff* scene = openLevel(1);
        driver.audio().clear();
        nextRandoms({c.first, c.second});
        tapAt(drawnAt(4));
        ASSERT_NE(scene->lastParticle(), nullptr);
        EXPECT_EQ(scene->lastParticle()->file(), c.particle);
        EXPECT_EQ(scene->lastParticle()->localZOrder(), 100);
        EXPECT_EQ(effects(), (std::vector<std::string>{"spa_glitter.mp3", c.voice}));
    }
}

TEST_F(CelebrationTest, EveryFindCutsOffTheSoundsAndAddsABurst) {
    Spot_Diff* scene = openLevel(1);
    // Has to follow openLevel, which switches effects on.
    setEffects(false);
    driver.audio().clear();
    findAll();
    int stops = 0;
    for (const auto& e : driver.audio().events())
        if (e.kind == eng::RecordingAudio::Event::StopAllEffects) ++stops;
    EXPECT_EQ(stops, 10);
    // With effects off nothing is played, but the bursts still appear.
    EXPECT_TRUE(effects().empty());
    EXPECT_EQ(childrenOf<eng::ParticleSystem>().size(), 10u);
    EXPECT_EQ(scene->lastParticle(), childrenOf<eng::ParticleSystem>().back());
}

}  // namespace
