// Asking the host for a rewarded video; what it pays is settled in game/state.
#pragma once

#include "game/state/reward_settlement.h"

// Marks `reward` as the one the next finished video pays (the other two cleared) and asks the
// host to show a video.
void requestRewardedVideo(RewardedVideo reward);
