// What an Android app's renderer goes through when the app is paused or its surface changes: SDL
// reports a render-device reset (every texture gone) or a render-target reset (only what render
// targets held). The events are pushed through the SDL backend as SDL would send them; the next
// frame must look as before, with the pictures' textures made again from their files.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/assets/asset_paths.h"
#include "engine/backend/sdl/sdl_renderer.h"
#include "engine/backend/sdl/sdl_window_backend.h"
#include "engine/core/application.h"
#include "engine/core/director.h"
#include "engine/render/image.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"

namespace {

using eng::Director;

class PicturesApp : public eng::Application {
public:
    bool onLaunchFinished() override {
        Director& d = Director::get();
        d.setSurface(d.createSurface("Reset"));
        d.setDesignResolution({400, 400}, eng::FitPolicy::FixedWidth);
        auto scene = eng::Scene::create();
        auto gradient = eng::Sprite::create("gradient.webp");
        gradient->setPosition({200, 300});
        scene->addChild(std::move(gradient));
        auto marked = eng::Sprite::create("marked.png");
        marked->setPosition({200, 100});
        scene->addChild(std::move(marked));
        d.runWithScene(std::move(scene));
        return true;
    }
    void onEnteredBackground() override {}
    void onEnteringForeground() override {}
};

class SdlRenderResetTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        Director::reset();
        eng::setAssetSearchPaths({VELMORA_SOURCE_DIR "/tests/engine/data"});
        eng::ImageCache::get().clear();
        eng::SdlWindowOptions options;
        options.hidden = true;
        options.vsync = false;
        backend_ = std::make_unique<eng::SdlWindowBackend>(options, [](SDL_Renderer* r) {
            return std::unique_ptr<eng::Renderer>(std::make_unique<eng::SdlRenderer>(r));
        });
        std::string error;
        ASSERT_TRUE(backend_->launch(app_, &error)) << error;
        backend_->frame(1.0 / 60);
        renderer_ = dynamic_cast<eng::SdlRenderer*>(backend_->renderer());
        ASSERT_NE(renderer_, nullptr);
    }
    void TearDown() override {
        backend_.reset();
        Director::reset();
        eng::ImageCache::get().clear();
    }
    void push(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    std::string frameBytes(const char* name) {
        const std::string path =
            std::string(VELMORA_SCREENSHOT_DIR) + "/velmora_render_reset_" + name + ".png";
        std::string error;
        EXPECT_TRUE(backend_->saveFrame(path, &error)) << error;
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    PicturesApp app_;
    std::unique_ptr<eng::SdlWindowBackend> backend_;
    eng::SdlRenderer* renderer_ = nullptr;
};

TEST_F(SdlRenderResetTest, TheFrameLooksTheSameAfterEitherReset) {
    const std::string before = frameBytes("before");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(renderer_->texturesMade(), 2u);

    // Only the render targets' contents: the pictures' textures stand.
    push(SDL_RENDER_TARGETS_RESET);
    backend_->frame(1.0 / 60);
    EXPECT_EQ(renderer_->texturesMade(), 2u);
    EXPECT_TRUE(frameBytes("targets") == before);

    // The device: both textures made again, from pixels decoded again from the files.
    eng::ImageCache::get().setBudget(1);  // the decoded pixels go too, as under memory pressure
    EXPECT_EQ(eng::ImageCache::get().decodedCount(), 0u);
    // Back to a budget the pictures fit in: one larger than the budget is never decoded.
    eng::ImageCache::get().setBudget(256u << 20);
    push(SDL_RENDER_DEVICE_RESET);
    backend_->frame(1.0 / 60);
    EXPECT_EQ(renderer_->texturesMade(), 4u);
    EXPECT_EQ(renderer_->cachedTextures(), 2u);
    EXPECT_TRUE(frameBytes("device") == before);
}

}  // namespace
