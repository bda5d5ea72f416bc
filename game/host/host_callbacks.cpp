#include "game/host/host_callbacks.h"

#include <atomic>

#include "engine/core/services.h"
#include "game/state/reward_settlement.h"

namespace host_callbacks {
namespace {

// Set on the main thread at launch, read on the host's.
std::atomic<SkipPaidHandler> skipPaid{nullptr};

// Two callbacks racing for one video pay it once. Everything is on the storage device before
// this returns: the process may end before the next frame.
void settleAndMove() {
    if (const std::optional<SkipLevelRequest> asked = settleRewardedVideo())
        if (SkipPaidHandler handler = skipPaid.load()) handler(*asked);
}

}  // namespace

// Both wait for the app's store when they come before it is open (see holdStoreWorkUntilSet).
void rewardedVideoWatched() { eng::runWithStore(&settleAndMove); }

void appRated() { eng::runWithStore(&settleRating); }

void bannerAdLoaded() {}
void timerStarted() {}
void keybackCalled() {}
void levelScreenCalled() {}
void nextLevelCalled() {}

void setSkipPaidHandler(SkipPaidHandler handler) { skipPaid = handler; }

}  // namespace host_callbacks
