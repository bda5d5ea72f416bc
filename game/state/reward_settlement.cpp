#include "game/state/reward_settlement.h"

#include <climits>
#include <memory>
#include <string_view>

#include "engine/core/services.h"
#include "engine/store/key_value_store.h"
#include "game/state/counts.h"
#include "game/state/persisted_keys.h"
#include "game/state/theme_catalogue.h"

namespace {

constexpr int kRewardLives = 3;
constexpr int kRewardHints = 3;

// The host's thread holds the store it writes: the app may replace it meanwhile (a second start).
void addToInt(const char* key, int amount) {
    const std::shared_ptr<eng::KeyValueStore> store = eng::sharedStore();
    store->setInt(key, addToCount(usableCount(store->getInt(key, 0)), amount));
    store->flushAndWait();
}

}  // namespace

bool settleSkipLevel(const SkipLevelRequest& asked) {
    const std::string_view theme = themes::prefix(asked.theme);
    if (theme.empty()) return false;
    const std::shared_ptr<eng::KeyValueStore> store = eng::sharedStore();
    store->setInt(themes::progressKey(theme, asked.level + 1), themes::kUnlocked);
    // The next level opens only once its unlock is on the device.
    store->flushAndWait();
    return true;
}

void markRewardedVideo(RewardedVideo reward) {
    Is_WrongTap_Over_Reward = reward == RewardedVideo::Lives;
    Is_Get_Hints_Inapp_Reward = reward == RewardedVideo::Hints;
    Is_Skip_Level_Reward = reward == RewardedVideo::SkipLevel;
}

std::optional<RewardedVideo> takeRewardedVideo() {
    // The first flag set decides; each is tested and cleared in one step.
    if (Is_WrongTap_Over_Reward.exchange(false)) return RewardedVideo::Lives;
    if (Is_Get_Hints_Inapp_Reward.exchange(false)) return RewardedVideo::Hints;
    if (Is_Skip_Level_Reward.exchange(false)) return RewardedVideo::SkipLevel;
    return std::nullopt;
}

void settleRewardedVideos(RewardedVideo reward, int count) {
    if (count <= 0) return;
    if (reward == RewardedVideo::Lives)
        addToInt(keys::kLives, count > INT_MAX / kRewardLives ? INT_MAX : count * kRewardLives);
    else if (reward == RewardedVideo::Hints)
        addToInt(keys::kHints, count > INT_MAX / kRewardHints ? INT_MAX : count * kRewardHints);
}

void settleRating() {
    const std::shared_ptr<eng::KeyValueStore> store = eng::sharedStore();
    store->setBool(keys::kRated, true);
    store->flushAndWait();
}
