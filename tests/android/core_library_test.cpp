// The shared core as a phone app gets it: exactly JNI_OnLoad, the seven callbacks and SDL_main
// leave it, under the names the JVM and SDL's Java side look for; nothing else of the engine, the
// game or the libraries linked into it, of any symbol type.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

// Every defined dynamic symbol, whatever its type (text, data, weak, unique, indirect ...).
std::set<std::string> exportedSymbols(const std::string& library) {
    std::set<std::string> out;
    const std::string command = "nm -D --defined-only '" + library + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (!(fields >> address >> type >> name)) continue;
        out.insert(name + " " + type);
    }
    pclose(pipe);
    return out;
}

TEST(CoreLibraryTest, ExportsTheLoadHookTheSevenCallbacksAndTheGameEntryOnly) {
    const std::set<std::string> expected = {
        "JNI_OnLoad T",
        "Java_com_velmora_plumbrook_AppActivity_callCppMethod T",
        "Java_com_velmora_plumbrook_AppActivity_AppRated T",
        "Java_com_velmora_plumbrook_AppActivity_IsBannerAdLoaded T",
        "Java_com_velmora_plumbrook_AppActivity_TimerStart T",
        "Java_com_velmora_plumbrook_AppActivity_KeybackCalled T",
        "Java_com_velmora_plumbrook_AppActivity_LevelScreenCalled T",
        "Java_com_velmora_plumbrook_AppActivity_NextLevelCalled T",
        "SDL_main T",
    };
    EXPECT_EQ(exportedSymbols(VELMORA_CORE_LIBRARY), expected);
}

}  // namespace
