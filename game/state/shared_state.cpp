/*
 * Defines the variables the screens share and packs a skip request into one 64-bit atomic. The
 * setter stores theme, level and scene together and the getter unpacks them from a single load, so
 * a reader on another thread gets all three from the same request.
 */
#include "game/state/shared_state.h"

std::atomic<int> Level_no{0};
int currentDay = 0;
int DailyChallenge_MIN_Level_No = 0;
int DailyChallenge_MAX_Level_No = 0;
std::atomic<bool> Is_WrongTap_Over_Reward{false};
std::atomic<bool> Is_Get_Hints_Inapp_Reward{false};
std::atomic<bool> Is_Skip_Level_Reward{false};
namespace {
// Theme in bits 56..63, level in 32..55, scene serial in 0..31.
std::atomic<std::uint64_t> skipRequest{0};
}  // namespace
std::uint32_t playingSceneSerial = 0;
std::atomic<float> scale_view{1.0f};
SettingsColumn* Mainscreen_setting = nullptr;
int LanguageID = 0;
int set_language = 0;

void setSkipLevelRequest(const SkipLevelRequest& request) {
    // The masks keep each number inside its own bits, so an oversized level cannot alter the
    // theme.
    const auto theme = static_cast<std::uint64_t>(request.theme & 0xff);
    const auto level = static_cast<std::uint64_t>(request.level & 0xffffff);
    // Theme 2, level 5 and scene 7 give 0x0200000500000007.
    skipRequest = theme << 56 | level << 32 | request.scene;
}

SkipLevelRequest skipLevelRequest() {
    const std::uint64_t word = skipRequest.load();
    return {static_cast<int>(word >> 56), static_cast<int>(word >> 32 & 0xffffff),
            static_cast<std::uint32_t>(word)};
}

void resetSharedState() {
    Level_no = 0;
    currentDay = 0;
    DailyChallenge_MIN_Level_No = 0;
    DailyChallenge_MAX_Level_No = 0;
    Is_WrongTap_Over_Reward = false;
    Is_Get_Hints_Inapp_Reward = false;
    Is_Skip_Level_Reward = false;
    skipRequest = 0;
    playingSceneSerial = 0;
    scale_view = 1.0f;
    Mainscreen_setting = nullptr;
    LanguageID = 0;
    set_language = 0;
}
