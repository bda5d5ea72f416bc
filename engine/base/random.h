// The one uniform random source of the engine and the game: 32 random bits per call. A seeded
// mt19937 by default (seed 5489 until seeded), or a function a test installs. Thread-safe.
#pragma once

#include <cstdint>
#include <functional>

namespace eng {

// Uniform over the full 32-bit range.
std::uint32_t random32();
// Uniform in [0, 1).
double randomUnit();
// Uniform integer in [low, high] (both included); low when high < low.
std::int32_t randomInt(std::int32_t low, std::int32_t high);
// Restarts the default generator from `seed` (and goes back to it if a source was installed).
void seedRandom(std::uint32_t seed);
// Replaces the source; an empty function goes back to the default generator.
void setRandomSource(std::function<std::uint32_t()> source);

}  // namespace eng
