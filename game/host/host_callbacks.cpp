#include "game/host/host_callbacks.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "engine/core/services.h"
#include "game/state/reward_settlement.h"

namespace host_callbacks {
namespace {

// Set on the main thread at launch, read on the host's.
std::atomic<SkipPaidHandler> skipPaid{nullptr};

// A paid skip goes on to the app's level change.
void settleSkip(const SkipLevelRequest& asked) {
    if (settleSkipLevel(asked))
        if (SkipPaidHandler handler = skipPaid.load()) handler(asked);
}

// What a watched video pays, now or, for the ones that came before the store was open, kept as a
// count of each kind and paid at once (see eng::runWithStore). One request pays one skip.
void payLives() { settleRewardedVideos(RewardedVideo::Lives, 1); }
void payKeptLives(int videos) { settleRewardedVideos(RewardedVideo::Lives, videos); }
void payHints() { settleRewardedVideos(RewardedVideo::Hints, 1); }
void payKeptHints(int videos) { settleRewardedVideos(RewardedVideo::Hints, videos); }
// The skip is the one asked for when its video was reported (a new run may ask another).
std::mutex takenSkipMutex;
std::optional<SkipLevelRequest> takenSkip;
void paySkip() {
    std::optional<SkipLevelRequest> asked;
    {
        std::lock_guard<std::mutex> lock(takenSkipMutex);
        asked = std::exchange(takenSkip, std::nullopt);
    }
    if (asked) settleSkip(*asked);
}
void payKeptSkip(int) { paySkip(); }
void payKeptRating(int) { settleRating(); }

}  // namespace

// Two callbacks racing for one video pay it once (the reward is taken in one step). Everything is
// on the storage device before this returns: the process may end before the next frame.
void rewardedVideoWatched() {
    const std::optional<RewardedVideo> reward = takeRewardedVideo();
    if (reward == RewardedVideo::Lives) eng::runWithStore(&payLives, &payKeptLives);
    if (reward == RewardedVideo::Hints) eng::runWithStore(&payHints, &payKeptHints);
    if (reward == RewardedVideo::SkipLevel) {
        {
            std::lock_guard<std::mutex> lock(takenSkipMutex);
            takenSkip = skipLevelRequest();
        }
        eng::runWithStore(&paySkip, &payKeptSkip);
    }
}

void appRated() { eng::runWithStore(&settleRating, &payKeptRating); }

void bannerAdLoaded() {}
void timerStarted() {}
void keybackCalled() {}
void levelScreenCalled() {}
void nextLevelCalled() {}

void setSkipPaidHandler(SkipPaidHandler handler) { skipPaid = handler; }

}  // namespace host_callbacks
