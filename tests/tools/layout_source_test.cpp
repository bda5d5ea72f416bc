// The committed layout source is exactly what the generator writes.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "layout_gen.h"
#include "pack.h"

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(LayoutSource, RegeneratingGivesTheCommittedBytes) {
    const std::string committed =
        readText(std::string(VELMORA_SOURCE_DIR) + "/game/play/level_layout_data.cpp");
    ASSERT_FALSE(committed.empty()) << "game/play/level_layout_data.cpp is missing";
    const std::string generated = assets::layoutSource(assets::generateLayout(assets::kSeed));
    // On a mismatch: run `cmake --build <build> --target layout-source` and review the diff.
    EXPECT_TRUE(generated == committed) << "generated source differs from the committed one";
}

TEST(LayoutSource, GenerationIsRepeatableAndSeedDependent) {
    const std::string a = assets::layoutSource(assets::generateLayout(assets::kSeed));
    const std::string b = assets::layoutSource(assets::generateLayout(assets::kSeed));
    const std::string other = assets::layoutSource(assets::generateLayout(assets::kSeed + 1));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
}

}  // namespace
