#include "game/host/native_callbacks.h"

#include "engine/core/services.h"
#include "engine/store/key_value_store.h"
#include "game/app/shared_state.h"
#include "game/app/theme_catalogue.h"
#include "game/host/admob_helper.h"

namespace {

constexpr int kRewardLives = 3;
constexpr int kRewardHints = 3;

void addToInt(const char* key, int amount) {
    eng::KeyValueStore& store = eng::store();
    store.setInt(key, store.getInt(key, 0) + amount);
    store.flush();
}

// The first flag set decides. Each flag is tested and cleared in one step, so two callbacks
// racing for one video pay it once. Everything is on disk before this returns: the process may
// end before the next frame.
void settleRewardedVideo() {
    if (Is_WrongTap_Over_Reward.exchange(false)) {
        addToInt("Wrong_Spot_Time", kRewardLives);
    } else if (Is_Get_Hints_Inapp_Reward.exchange(false)) {
        addToInt("no_of_hint", kRewardHints);
    } else if (Is_Skip_Level_Reward.exchange(false)) {
        const int level = ++Level_no;
        eng::KeyValueStore& store = eng::store();
        store.setInt(themes::progressKey(themes::currentTheme(), level), 2);
        store.flush();
        AdmobHelper::Replace_Spot_Diff();
    }
}

}  // namespace

extern "C" {

void Java_com_velmora_plumbrook_AppActivity_callCppMethod(void*, void*) { settleRewardedVideo(); }

void Java_com_velmora_plumbrook_AppActivity_AppRated(void*, void*) {
    eng::KeyValueStore& store = eng::store();
    store.setBool("Rate_Once", true);
    store.flush();
}

void Java_com_velmora_plumbrook_AppActivity_IsBannerAdLoaded(void*, void*) {}
void Java_com_velmora_plumbrook_AppActivity_TimerStart(void*, void*) {}
void Java_com_velmora_plumbrook_AppActivity_KeybackCalled(void*, void*) {}
void Java_com_velmora_plumbrook_AppActivity_LevelScreenCalled(void*, void*) {}
void Java_com_velmora_plumbrook_AppActivity_NextLevelCalled(void*, void*) {}
}
