#include "game/host/native_callbacks.h"

#include <memory>

#include "engine/core/services.h"
#include "engine/store/key_value_store.h"
#include "game/app/counts.h"
#include "game/app/shared_state.h"
#include "game/app/theme_catalogue.h"
#include "game/host/admob_helper.h"
#include "game/host/rewarded_video.h"

namespace {

constexpr int kRewardLives = 3;
constexpr int kRewardHints = 3;

// The host's thread holds the store it writes: the app may replace it meanwhile (a second start).
void addToInt(const char* key, int amount) {
    const std::shared_ptr<eng::KeyValueStore> store = eng::sharedStore();
    store->setInt(key, addToCount(usableCount(store->getInt(key, 0)), amount));
    store->flushAndWait();
}

// The skip is paid for the level that asked, even when the player has left it meanwhile: its
// successor is unlocked (the video was watched). Whether that level then opens is decided on the
// main thread, by whether the asking play scene is still running.
void settleSkipLevel(const SkipLevelRequest& asked) {
    const std::string_view theme = themes::prefix(asked.theme);
    if (theme.empty()) return;
    const std::shared_ptr<eng::KeyValueStore> store = eng::sharedStore();
    store->setInt(themes::progressKey(theme, asked.level + 1), 2);
    // The next level opens only once its unlock is on the device.
    store->flushAndWait();
    AdmobHelper::Replace_Spot_Diff(asked);
}

// Two callbacks racing for one video pay it once. Everything is on the storage device before
// this returns: the process may end before the next frame.
void settleRewardedVideo() {
    const std::optional<RewardedVideo> reward = takeRewardedVideo();
    if (reward == RewardedVideo::Lives) {
        addToInt("Wrong_Spot_Time", kRewardLives);
    } else if (reward == RewardedVideo::Hints) {
        addToInt("no_of_hint", kRewardHints);
    } else if (reward == RewardedVideo::SkipLevel) {
        settleSkipLevel(skipLevelRequest());
    }
}

}  // namespace

extern "C" {

// Both wait for the app's store when they come before it is open (see holdStoreWorkUntilSet).
void Java_com_velmora_plumbrook_AppActivity_callCppMethod(void*, void*) {
    eng::runWithStore(&settleRewardedVideo);
}

void Java_com_velmora_plumbrook_AppActivity_AppRated(void*, void*) {
    eng::runWithStore([] {
        const std::shared_ptr<eng::KeyValueStore> store = eng::sharedStore();
        store->setBool("Rate_Once", true);
        store->flushAndWait();
    });
}

void Java_com_velmora_plumbrook_AppActivity_IsBannerAdLoaded(void*, void*) {}
void Java_com_velmora_plumbrook_AppActivity_TimerStart(void*, void*) {}
void Java_com_velmora_plumbrook_AppActivity_KeybackCalled(void*, void*) {}
void Java_com_velmora_plumbrook_AppActivity_LevelScreenCalled(void*, void*) {}
void Java_com_velmora_plumbrook_AppActivity_NextLevelCalled(void*, void*) {}
}
