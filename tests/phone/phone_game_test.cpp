// The phone entry as SDL's Java side drives it, on SDL's dummy drivers: started, sent to the
// background, terminated and short of memory from another thread (Android sends these from its
// own thread while the game thread may be blocked in SDL's event pump), and run twice in one
// process (an activity made again).
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <thread>

#include "android/phone_game.h"
#include "engine/assets/asset_paths.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/director.h"
#include "engine/core/services.h"
#include "engine/render/image.h"
#include "engine/store/key_value_store.h"
#include "game/host/host_callbacks.h"

namespace {

namespace fs = std::filesystem;

class PhoneGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string pattern = (fs::temp_directory_path() / "velmora-phone-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        game_.shutDown();
        eng::resetServices();  // the hold a shut-down run leaves for the next one
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void start() {
        velmora_android::PhoneStart s;
        s.internalStorage = dir_;
        s.locales = {"iw-IL", "en-US"};
        s.assets = std::make_unique<eng::RwopsAssetSource>(VELMORA_ASSET_DIR);
        s.window.hidden = true;
        s.window.vsync = false;
        std::string error;
        ASSERT_TRUE(game_.start(std::move(s), &error)) << error;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) game_.backend()->frame(1.0 / 60.0);
    }
    // Sent as Android sends it: on a thread other than the game's, no frame run after it.
    static void sendFromAnotherThread(Uint32 type) {
        std::thread([type] {
            SDL_Event e{};
            e.type = type;
            SDL_PushEvent(&e);
        }).join();
    }
    // What a process killed now would find: the database file alone, without its WAL.
    int probeOnDiskWithoutTheWal() {
        const fs::path copy = fs::path(dir_) / "copy";
        fs::create_directories(copy);
        fs::copy_file(fs::path(dir_) / "store.sqlite", copy / "store.sqlite",
                      fs::copy_options::overwrite_existing);
        const auto store = eng::KeyValueStore::open((copy / "store.sqlite").string());
        return store->getInt("phone_probe", 0);
    }

    std::string dir_;
    velmora_android::PhoneGame game_;
};

TEST_F(PhoneGameTest, TheSystemsEventsDoTheirWorkOnTheThreadThatSendsThem) {
    start();
    frames(30);
    ASSERT_TRUE(eng::audio().isBackgroundMusicPlaying());
    const struct {
        Uint32 event;
        const char* name;
        bool pausesMusic;
    } cases[] = {
        {SDL_APP_WILLENTERBACKGROUND, "will enter background", true},
        {SDL_APP_DIDENTERBACKGROUND, "did enter background", true},
        {SDL_APP_TERMINATING, "terminating", false},
    };
    int probe = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        eng::audio().resumeBackgroundMusic();
        eng::store().setInt("phone_probe", ++probe);  // written, not flushed
        sendFromAnotherThread(c.event);
        EXPECT_EQ(probeOnDiskWithoutTheWal(), probe) << "in the database file before any frame";
        EXPECT_EQ(eng::audio().isBackgroundMusicPlaying(), !c.pausesMusic);
    }
    // The game thread then sees the same events: the frame loop stops until the app is back.
    frames(1);
    EXPECT_FALSE(eng::Director::get().isFrameLoopRunning());
    sendFromAnotherThread(SDL_APP_DIDENTERFOREGROUND);
    frames(1);
    EXPECT_TRUE(eng::Director::get().isFrameLoopRunning());
    EXPECT_TRUE(eng::audio().isBackgroundMusicPlaying());
}

TEST_F(PhoneGameTest, LowMemoryLetsGoOfDecodedPicturesAndTheGameDrawsOn) {
    start();
    frames(30);
    eng::ImageCache::get().waitUntilIdle();
    ASSERT_GT(eng::ImageCache::get().decodedBytes(), 0u);
    sendFromAnotherThread(SDL_APP_LOWMEMORY);
    EXPECT_EQ(eng::ImageCache::get().decodedBytes(), 0u) << "on the sending thread, at once";
    // The textures of what shows stay with the renderer, so the game draws on.
    frames(30);
    EXPECT_NE(eng::Director::get().runningScene(), nullptr);
    EXPECT_TRUE(eng::Director::get().isFrameLoopRunning());
}

TEST_F(PhoneGameTest, RunsTwiceInOneProcess) {
    start();
    frames(30);
    EXPECT_EQ(eng::Director::get().deviceLanguage(), "he");
    eng::store().setInt("phone_probe", 1);
    game_.shutDown();
    EXPECT_FALSE(game_.running());
    EXPECT_EQ(eng::Director::get().runningScene(), nullptr);
    // A host callback while no run is going waits for the next run's store.
    host_callbacks::appRated();

    start();
    EXPECT_EQ(eng::store().getInt("phone_probe", 0), 1) << "the store opened again from disk";
    EXPECT_TRUE(eng::store().getBool("Rate_Once", false)) << "the held callback ran into it";
    frames(30);
    EXPECT_NE(eng::Director::get().runningScene(), nullptr);
    EXPECT_TRUE(eng::audio().isBackgroundMusicPlaying());
    // The second run's watch works; the first one's is gone (a stale one would run on freed
    // memory, which the sanitizer build reports).
    eng::store().setInt("phone_probe", 2);
    sendFromAnotherThread(SDL_APP_WILLENTERBACKGROUND);
    EXPECT_EQ(probeOnDiskWithoutTheWal(), 2);
    EXPECT_FALSE(eng::audio().isBackgroundMusicPlaying());
    game_.shutDown();
    game_.shutDown();  // twice is harmless
}

}  // namespace
