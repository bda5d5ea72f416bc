// The game played through each asset source: files, as on the desktop, and SDL's streams by
// relative name, as a phone reads its APK. Pictures, fonts and particle files all come through
// the source; the frames drawn are the same and nothing is reported missing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/assets/asset_paths.h"
#include "engine/backend/headless/headless_backend.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "tests/game/play/play_fixture.h"

namespace {

class AssetSourceGameTest : public PlayTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (std::string(GetParam()) == "streams")
            eng::setAssetSource(std::make_unique<eng::RwopsAssetSource>(VELMORA_ASSET_DIR));
        eng::ImageCache::get().clear();
        ::testing::internal::CaptureStderr();
        PlayTest::SetUp();
    }
    void TearDown() override { eng::setAssetSource(nullptr); }
    static std::string fileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_P(AssetSourceGameTest, ALevelPlaysWithEveryAssetFound) {
    // Counted as decodes run: a picture's pixels go once its texture holds them.
    const std::size_t decodes = eng::ImageCache::get().decodeCount();
    ASSERT_NE(openLevel(1, "Market_"), nullptr);
    findObject(1);
    findObject(2);  // a find bursts particles from a plist
    driver.frames(10);
    const std::string shot =
        std::string(VELMORA_SCREENSHOT_DIR) + "/velmora_asset_source_" + GetParam() + ".png";
    ASSERT_TRUE(driver.screenshot(shot));
    const std::string err = ::testing::internal::GetCapturedStderr();
    for (const char* word : {"missing", "cannot", "not found"})
        EXPECT_EQ(err.find(word), std::string::npos) << err;
    EXPECT_GT(eng::ImageCache::get().decodeCount() - decodes, 10u);

    // The same frame with every picture decoded again from the other source: pixel for pixel.
    eng::setAssetSource(std::string(GetParam()) == "streams"
                            ? nullptr
                            : std::make_unique<eng::RwopsAssetSource>(VELMORA_ASSET_DIR));
    eng::ImageCache::get().setBudget(1);
    EXPECT_EQ(eng::ImageCache::get().decodedCount(), 0u);
    eng::ImageCache::get().setBudget(256u << 20);
    // A current texture is drawn without its pixels: the textures go too, as with a lost device.
    ASSERT_NE(driver.backend().renderer(), nullptr);
    driver.backend().renderer()->graphicsReset(true);
    const std::string again = shot + ".other.png";
    const std::size_t before = eng::ImageCache::get().decodeCount();
    ASSERT_TRUE(driver.screenshot(again));
    EXPECT_GT(eng::ImageCache::get().decodeCount() - before, 10u);
    EXPECT_TRUE(fileBytes(again) == fileBytes(shot));
}

INSTANTIATE_TEST_SUITE_P(Sources, AssetSourceGameTest, ::testing::Values("files", "streams"));

}  // namespace
