// The rewarded videos: what a request asks the host for, and what a finished video pays. The
// request is made on the main thread; the settlement may run on the host's thread.
#pragma once

#include <optional>

enum class RewardedVideo { Lives, Hints, SkipLevel };

// Marks `reward` as the one the next finished video pays (the other two cleared) and asks the
// host to show a video.
void requestRewardedVideo(RewardedVideo reward);

// The reward the finished video pays, taken at most once: racing callbacks for one video see it
// in one of them only. Nothing when no video was asked for.
std::optional<RewardedVideo> takeRewardedVideo();
