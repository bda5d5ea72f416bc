#pragma once
// The output pack: files written by the workers, remembered for the manifest.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "layout_gen.h"

namespace assets {

inline constexpr std::uint64_t kSeed = 0x56454C4D4F5241ull;  // "VELMORA"

class Pack {
public:
    explicit Pack(std::string dir) : dir_(std::move(dir)) {}
    // Writes one file of the pack; false (with the reason kept) when it cannot be written.
    bool write(std::string_view name, const std::vector<unsigned char>& bytes);
    bool write(std::string_view name, std::string_view text);
    const std::string& dir() const { return dir_; }
    std::vector<std::string> names() const;

private:
    std::string dir_;
    mutable std::mutex mutex_;
    std::vector<std::string> names_;
};

// Every generator returns an empty string on success, else what went wrong.
struct HidingFigures;
// theme -1: the daily levels; `hiding`, when given, gets the level's hiding figures.
std::string makeLevel(Pack& pack, const Layout& layout, int theme, int level,
                      std::array<HidingFigures, 10>* hiding = nullptr);
std::string makeScreens(Pack& pack, int slice);  // slice 0..kScreenSlices-1
inline constexpr int kScreenSlices = 6;
std::string makeParticles(Pack& pack);
struct NamedSound;
// Encodes and writes voices spoken by speakPraises.
std::string writeVoices(Pack& pack, const std::vector<NamedSound>& voices);
std::string makeSounds(Pack& pack);
std::string makeMusic(Pack& pack);
std::string makeFont(Pack& pack);

// Contact sheets (PNG) of a few levels with their objects placed, and of the screen pictures.
std::string makeContactSheets(const std::string& dir, const Layout& layout);

}  // namespace assets
