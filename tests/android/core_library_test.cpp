// The shared core as a phone app gets it: exactly JNI_OnLoad and the seven callbacks leave it,
// under the names the JVM looks for; nothing else of the engine, the game or the libraries
// linked into it.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> exportedFunctions(const std::string& library) {
    std::set<std::string> out;
    const std::string command = "nm -D --defined-only '" + library + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (!(fields >> address >> type >> name)) continue;
        // Text symbols, and data the linker added on its own terms are not ours.
        if (type == "T" || type == "W" || type == "D" || type == "B" || type == "V")
            out.insert(name);
    }
    pclose(pipe);
    return out;
}

TEST(CoreLibraryTest, ExportsTheLoadHookAndTheSevenCallbacksOnly) {
    const std::set<std::string> expected = {
        "JNI_OnLoad",
        "Java_com_velmora_plumbrook_AppActivity_callCppMethod",
        "Java_com_velmora_plumbrook_AppActivity_AppRated",
        "Java_com_velmora_plumbrook_AppActivity_IsBannerAdLoaded",
        "Java_com_velmora_plumbrook_AppActivity_TimerStart",
        "Java_com_velmora_plumbrook_AppActivity_KeybackCalled",
        "Java_com_velmora_plumbrook_AppActivity_LevelScreenCalled",
        "Java_com_velmora_plumbrook_AppActivity_NextLevelCalled",
    };
    EXPECT_EQ(exportedFunctions(VELMORA_CORE_LIBRARY), expected);
}

}  // namespace
