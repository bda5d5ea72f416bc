#pragma once
// A small deterministic random source: the same seed gives the same pack on every machine
// (the standard distributions are not portable, so we do our own mapping).

#include <cstddef>
#include <cstdint>

namespace assets {

class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    // Derives an independent stream, so one level's drawing never shifts another's.
    static Rng forKey(std::uint64_t seed, std::uint64_t a, std::uint64_t b = 0,
                      std::uint64_t c = 0) {
        Rng r(seed ^ (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^
              (c * 0x165667B19E3779F9ull));
        r.next();
        r.next();
        return r;
    }
    std::uint64_t next() {
        // splitmix64
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Whole number in [lo, hi].
    int range(int lo, int hi) {
        const auto span = static_cast<std::uint64_t>(hi - lo + 1);
        return lo + static_cast<int>(next() % span);
    }
    // Real number in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double real(double lo, double hi) { return lo + (hi - lo) * unit(); }
    bool chance(double p) { return unit() < p; }

private:
    std::uint64_t state_;
};

// FNV-1a: a string key that is the same with every standard library.
inline std::uint64_t hashKey(const char* s, std::size_t n) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(s[i]);
        h *= 0x100000001B3ull;
    }
    return h;
}

}  // namespace assets
