// The real libvelmora_core.so in a JVM, as a phone app has it: the host class comes through a
// class loader of its own and loads the library by its path, JNI_OnLoad runs inside the library,
// and so does the game (SDL_main on a thread of its own, as SDL's Java side starts it; SDL's
// dummy drivers). The library keeps its own engine and store: the test reads the store file once
// the game has ended. -Xcheck:jni is on, and nothing may leave a JNI warning.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/store/key_value_store.h"
#include "tests/android/jvm.h"

namespace {

namespace fs = std::filesystem;

bool cameUp(const std::vector<std::string>& calls) {
    for (const std::string& c : calls)
        if (c == "SET_GAME_SCREEN_NAME\tVelmora_MainScreen") return true;
    return false;
}

TEST(CoreLibraryInAJvm, EveryCallbackFromSixteenThreadsAtOnceWhileTheGameRuns) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_NE(jvm::hostClass(), nullptr);
    void* core = dlopen(VELMORA_CORE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(core, nullptr) << "the host class did not load the library";
    using Main = int (*)(int, char**);
    const auto sdlMain = reinterpret_cast<Main>(dlsym(core, "SDL_main"));
    ASSERT_NE(sdlMain, nullptr);

    std::string dir = (fs::temp_directory_path() / "velmora-core-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    std::string program = "velmora", assets = VELMORA_ASSET_DIR;
    char* argv[] = {program.data(), dir.data(), assets.data(), nullptr};
    int status = -1;
    std::thread game([&] { status = sdlMain(3, argv); });

    // The main menu names itself to the host once the game is up.
    bool up = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!up && std::chrono::steady_clock::now() < deadline) {
        up = cameUp(jvm::takeCalls());
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(up) << "the game in the library never showed its main menu";
    if (up)
        for (const char* name : {"callCppMethod", "AppRated", "IsBannerAdLoaded", "TimerStart",
                                 "KeybackCalled", "LevelScreenCalled", "NextLevelCalled"})
            jvm::callbackFromThreads(name, 16, 10000);
    // SDL is the one shared library both this program and the core use: its quit ends the game.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    game.join();
    EXPECT_EQ(status, 0);
    const std::string printed = jvm::takeOutput();
    EXPECT_EQ(printed.find("WARNING"), std::string::npos) << printed;

    const auto store = eng::KeyValueStore::open(dir + "/store.sqlite");
    EXPECT_TRUE(store->getBool("Rate_Once", false));
    // No video was asked for: none is paid, however often the host says one was watched.
    EXPECT_EQ(store->getInt("Wrong_Spot_Time", -1), 5);
    EXPECT_EQ(store->getInt("no_of_hint", -1), 0);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
