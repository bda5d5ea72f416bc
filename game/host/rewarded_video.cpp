/*
 * Marks the reward before calling the host, because the host's callback takes that mark on another
 * thread.
 */
#include "game/host/rewarded_video.h"

#include "game/host/host_calls.h"

void requestRewardedVideo(RewardedVideo reward) {
    markRewardedVideo(reward);
    HostCalls::hint_rewarded();
}
