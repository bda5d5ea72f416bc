/*
 * Keeps the kind of reward a rewarded video was asked for in three shared flags, and hands it out
 * once when the video is settled.
 */
#include "game/host/rewarded_video.h"

#include "game/app/shared_state.h"
#include "game/host/admob_helper.h"

void requestRewardedVideo(RewardedVideo reward) {
    // Writing all three flags drops an earlier unpaid request. They are set before the host is
    // asked, since its callback reads them.
    Is_WrongTap_Over_Reward = reward == RewardedVideo::Lives;
    Is_Get_Hints_Inapp_Reward = reward == RewardedVideo::Hints;
    Is_Skip_Level_Reward = reward == RewardedVideo::SkipLevel;
    AdmobHelper::hint_rewarded();
}

std::optional<RewardedVideo> takeRewardedVideo() {
    // The first flag set decides; each is tested and cleared in one step.
    if (Is_WrongTap_Over_Reward.exchange(false)) return RewardedVideo::Lives;
    if (Is_Get_Hints_Inapp_Reward.exchange(false)) return RewardedVideo::Hints;
    if (Is_Skip_Level_Reward.exchange(false)) return RewardedVideo::SkipLevel;
    return std::nullopt;
}
