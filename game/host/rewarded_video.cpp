#include "game/host/rewarded_video.h"

#include "game/host/admob_helper.h"

void requestRewardedVideo(RewardedVideo reward) {
    markRewardedVideo(reward);
    AdmobHelper::hint_rewarded();
}
