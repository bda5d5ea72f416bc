/*
 * Hands out 32-bit random numbers from one shared state and derives the unit and integer ranges
 * from them. Every draw goes through random32, which uses the installed source if there is one and
 * the generator otherwise. Installing a source leaves the generator's position untouched.
 */
#include "engine/base/random.h"

#include <mutex>
#include <random>
#include <utility>

namespace eng {
namespace {

struct RandomState {
    std::mutex mutex;
    std::mt19937 generator;
    std::function<std::uint32_t()> source;
};

RandomState& state() {
    static RandomState s;
    return s;
}

}  // namespace

std::uint32_t random32() {
    RandomState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Called with the mutex held, so a source must not call back into these functions.
    if (s.source) return s.source();
    return static_cast<std::uint32_t>(s.generator());
}

double randomUnit() {
    // 32 bits scaled by 2^-32: never reaches 1.0.
    return static_cast<double>(random32()) * (1.0 / 4294967296.0);
}

std::int32_t randomInt(std::int32_t low, std::int32_t high) {
    if (high <= low) return low;
    const std::uint64_t span =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low) + 1;
    // Scaling keeps the offset below span: for 1 to 6, a draw of 0x80000000 gives offset 3 and
    // result 4. Even the full range, span 2^32, fits in 64 bits.
    const std::uint64_t offset = (static_cast<std::uint64_t>(random32()) * span) >> 32;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(low) +
                                     static_cast<std::int64_t>(offset));
}

void seedRandom(std::uint32_t seed) {
    RandomState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.source = nullptr;
    s.generator.seed(seed);
}

void setRandomSource(std::function<std::uint32_t()> source) {
    RandomState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.source = std::move(source);
}

}  // namespace eng
