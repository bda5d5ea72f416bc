// The spoken praise voices come out the same however they are made: espeak-ng takes the breath
// of its female voices from the C library's rand(), whose one sequence anything may advance.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "audio.h"
#include "pack.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::vector<unsigned char>> encoded(
    const std::vector<assets::NamedSound>& v) {
    std::map<std::string, std::vector<unsigned char>> out;
    for (const assets::NamedSound& n : v) out[n.file] = assets::encodeMp3(n.sound, 48);
    return out;
}

TEST(Voices, SameBytesInAnotherOrderAfterOtherDrawsAndBesideOtherJobThreads) {
    std::vector<assets::NamedSound> first;
    ASSERT_EQ(assets::speakPraises(first, VELMORA_MAKE_ASSETS), "");

    for (int i = 0; i < 1000; ++i) (void)std::rand();
    // The effects and the tune made on other threads meanwhile, as the generator's workers do.
    const fs::path dir = fs::temp_directory_path() / "velmora_voices_test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    assets::Pack pack(dir.string());
    std::vector<std::thread> jobs;
    jobs.emplace_back([&] { EXPECT_EQ(assets::makeSounds(pack), ""); });
    jobs.emplace_back([&] { EXPECT_EQ(assets::makeMusic(pack), ""); });
    std::vector<assets::NamedSound> second;
    const std::string err = assets::speakPraises(second, VELMORA_MAKE_ASSETS, /*backwards=*/true);
    for (auto& t : jobs) t.join();
    fs::remove_all(dir);
    ASSERT_EQ(err, "");

    const auto a = encoded(first), b = encoded(second);
    ASSERT_EQ(a.size(), 7u);
    ASSERT_EQ(b.size(), a.size());
    for (const auto& [name, bytes] : a) {
        ASSERT_TRUE(b.count(name)) << name;
        EXPECT_FALSE(bytes.empty()) << name;
        EXPECT_TRUE(bytes == b.at(name)) << name << " differs";
    }
}

}  // namespace
