// The wall clock (fixed, advanced, system) and the random source (seeded repeatability, ranges,
// a replaced source).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/base/random.h"
#include "engine/base/wall_clock.h"

namespace {

double systemSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

TEST(WallClockTest, SetAdvanceAndBackToTheSystemClock) {
    eng::setWallClockNow(1'800'000'000.0);
    EXPECT_EQ(eng::wallClockNow(), 1'800'000'000.0);
    EXPECT_EQ(eng::wallClockNow(), 1'800'000'000.0);  // a fixed clock does not move by itself
    eng::advanceWallClock(86'400.0);
    EXPECT_EQ(eng::wallClockNow(), 1'800'086'400.0);
    eng::advanceWallClock(-0.5);
    EXPECT_EQ(eng::wallClockNow(), 1'800'086'399.5);

    eng::useSystemWallClock();
    EXPECT_FALSE(eng::wallClockIsFixed());
    EXPECT_NEAR(eng::wallClockNow(), systemSeconds(), 5.0);

    // Advancing the system clock fixes it a day ahead of now.
    eng::advanceWallClock(86'400.0);
    EXPECT_TRUE(eng::wallClockIsFixed());
    EXPECT_NEAR(eng::wallClockNow(), systemSeconds() + 86'400.0, 5.0);
    eng::useSystemWallClock();
}

TEST(RandomTest, TheSameSeedGivesTheSameSequence) {
    auto draw = [](std::uint32_t seed) {
        eng::seedRandom(seed);
        std::vector<std::uint32_t> v;
        for (int i = 0; i < 64; ++i) v.push_back(eng::random32());
        return v;
    };
    EXPECT_EQ(draw(12345), draw(12345));
    EXPECT_NE(draw(12345), draw(12346));
    // The default generator is mt19937: its 10000th output from the default seed is known.
    eng::seedRandom(5489);
    std::uint32_t value = 0;
    for (int i = 0; i < 10000; ++i) value = eng::random32();
    EXPECT_EQ(value, 4123659995u);
}

TEST(RandomTest, RangesStayInsideTheirBounds) {
    eng::seedRandom(7);
    std::set<std::int32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::int32_t n = eng::randomInt(0, 4);
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 4);
        seen.insert(n);
        const double u = eng::randomUnit();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(eng::randomInt(3, 3), 3);
    EXPECT_EQ(eng::randomInt(5, 2), 5);
    const std::int32_t wide = eng::randomInt(INT32_MIN, INT32_MAX);
    (void)wide;  // the full range must not overflow
}

TEST(RandomTest, AnInstalledSourceIsUsedUntilRemoved) {
    std::uint32_t next = 0;
    eng::setRandomSource([&next] { return next++; });
    EXPECT_EQ(eng::random32(), 0u);
    EXPECT_EQ(eng::random32(), 1u);
    eng::setRandomSource([] { return 0xffffffffu; });
    EXPECT_EQ(eng::randomInt(0, 9), 9);
    EXPECT_LT(eng::randomUnit(), 1.0);
    eng::setRandomSource(nullptr);
    eng::seedRandom(1);
    const std::uint32_t first = eng::random32();
    eng::seedRandom(1);
    EXPECT_EQ(eng::random32(), first);
}

}  // namespace
