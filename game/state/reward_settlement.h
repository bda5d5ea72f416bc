// What a watched rewarded video pays, and the rating report. The request is marked on the main
// thread; the settlement may run on the host's thread, and everything is on the storage device
// before it returns (the process may end before the next frame).
#pragma once

#include <optional>

#include "game/state/shared_state.h"

enum class RewardedVideo { Lives, Hints, SkipLevel };

// Marks `reward` as the one the next finished video pays (the other two cleared).
void markRewardedVideo(RewardedVideo reward);

// The reward the finished video pays, taken at most once: racing callbacks for one video see it
// in one of them only. Nothing when no video was asked for.
std::optional<RewardedVideo> takeRewardedVideo();

// Pays `count` watched videos of lives (three each) or of hints (three each) in one write; a
// skip is paid by settleSkipLevel.
void settleRewardedVideos(RewardedVideo reward, int count);
// Pays a skip: the successor of the level that asked is unlocked, even when the player has left
// it meanwhile; false when the asking theme is unknown. Whether that level then opens is the
// app's to decide.
bool settleSkipLevel(const SkipLevelRequest& asked);

// The player rated the game: the rated flag becomes true.
void settleRating();
