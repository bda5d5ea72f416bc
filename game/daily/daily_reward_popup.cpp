/*
 * Shows five reward days with their hint amounts and lets the player claim the current one. init
 * only draws the state; whether a claim is due is decided by DailyBonusManager when the button is
 * pressed. The claim handler reports the outcome, plays the feedback for a granted bonus and hides
 * the popup afterwards in both cases. The current day is written to the shared currentDay, which
 * the challenge calendar also sets.
 */
#include "game/daily/daily_reward_popup.h"

#include <cstdio>
#include <string>

#include "engine/actions/action.h"
#include "engine/core/director.h"
#include "engine/core/services.h"
#include "engine/scene/label.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "engine/store/key_value_store.h"
#include "game/daily/daily_bonus_manager.h"
#include "game/host/host_calls.h"
#include "game/state/counts.h"
#include "game/state/persisted_keys.h"
#include "game/state/shared_state.h"
#include "game/state/sound.h"

namespace {

constexpr const char* kFont = "Marker Felt.ttf";
constexpr float kFontSize = 30;
constexpr eng::Color3B kBlue{0, 0, 255};
constexpr const char* kHighlighted = "DailyReward_Day_1.webp";
constexpr const char* kGrey = "DailyReward_Day_grayscale.webp";
// The day-number labels do not sit on an even grid: +120, then +123 per day.
constexpr float kDayLabelX[DailyReward_Popup::kDays] = {-200, -80, 43, 166, 289};

// Shared look of the day numbers and amounts. The caller sets the position and hands the label
// over to the content layer.
std::unique_ptr<eng::Label> blueLabel(const std::string& text) {
    auto label = eng::Label::createWithTTF(text, kFont, kFontSize, eng::TextAlignment::Center);
    label->setScale(1.0f);
    label->setTextColor(kBlue);
    return label;
}

}  // namespace

std::unique_ptr<DailyReward_Popup> DailyReward_Popup::create() {
    return eng::createNode<DailyReward_Popup>();
}

bool DailyReward_Popup::init() {
    // The frame brings the dim backdrop, the content layer and the touch handling.
    if (!PopupLayer::init()) return false;
    const float w = width();
    const float h = height();
    auto menuOf = [](eng::MenuItemImage* item) { return static_cast<eng::Menu*>(item->parent()); };

    frameButton_ = addButton("DailyReward_Popup.webp", {w / 2, h / 2},
                             [this](eng::Node* sender) { DailyReward_Popup_bg(sender); });
    frameMenu_ = menuOf(frameButton_);

    for (int d = 1; d <= kDays; ++d) {
        const auto i = static_cast<std::size_t>(d - 1);
        const float k = static_cast<float>(d - 1);
        auto sprite = eng::Sprite::create(kHighlighted);
        sprite->setScale(0.9f);
        // Pictures, day numbers and amounts each follow their own spacing. For day 3 the picture
        // is at w/2 + 5, the number at w/2 + 43 and the amount at w/2 + 20, so moving one row does
        // not move the others.
        sprite->setPosition(w / 2 - 245 + 125 * k, h / 2 + 30);
        daySprites_[i] = content()->addChild(std::move(sprite), 10);

        auto number = blueLabel(std::to_string(d));
        number->setPosition(w / 2 + kDayLabelX[i], h / 2 + 100);
        dayLabels_[i] = content()->addChild(std::move(number), 500);

        auto amount = blueLabel(std::to_string(DailyBonusManager::kBonusHints));
        amount->setPosition(w / 2 - 240 + 130 * k, h / 2 - 40);
        amountLabels_[i] = content()->addChild(std::move(amount), 500);
    }
    for (eng::Label* amount : amountLabels_)
        amount->setString(std::to_string(DailyBonusManager::kBonusHints));

    // The bonus index has no upper bound and is 0 before the install time is stamped, so it must
    // not be used as an array index unchecked.
    currentDay = DailyBonusManager::getInstance().getCurrentDayIndexUTC();
    // Only an exact match is highlighted. From day 6 on, all five pictures are grey although a
    // bonus can still be claimed.
    for (int d = 1; d <= kDays; ++d)
        daySprite(d)->setTexture(d == currentDay ? kHighlighted : kGrey);

    claimButton_ = addButton("DailyReward_Claim_Button.webp", {w / 2, h / 2 - 180},
                             [this](eng::Node* sender) { DailyReward_Popup_CLAIM(sender); });
    claimMenu_ = menuOf(claimButton_);
    return true;
}

void DailyReward_Popup::DailyReward_Popup_CLAIM(eng::Node*) {
    sound::tap();
    DailyBonusManager& bonus = DailyBonusManager::getInstance();
    // Decides, grants and stores in one call, so the result is the only sign of whether hints were
    // added.
    const int granted = bonus.claimToday();
    if (granted == 0) {
        // Both calls apply the same conditions, so after a refusal the "already claimed" text is
        // the usual one. The other needs a new period to begin between the two clock readings.
        HostCalls::Toast_Show(bonus.canClaimToday() ? "Error claiming reward. Please try again."
                                                    : "Already claimed today. Come back tomorrow!");
    } else {
        const int day = bonus.getCurrentDayIndexUTC();
        char message[128];
        // The total is read back after the claim and so includes the new hints. Even three
        // integers of full length fit the buffer with this text.
        std::snprintf(message, sizeof message, "Day %d Reward: You got %d hints! Total: %d", day,
                      granted, usableCount(eng::store().getInt(keys::kHints, 0)));
        sound::playIfOn("Coin.mp3");
        // Past the fifth day the last label stands for today.
        eng::Label* label = amountLabel(day >= 1 && day <= kDays ? day : kDays);
        // The jump and the growth take 0.7 seconds together, so they end before the popup is
        // hidden. The label keeps its scale of 1.1.
        label->runAction(eng::act::sequence(eng::act::jumpBy(0.2f, {0, 10}, 10, 3),
                                            eng::act::scaleTo(0.5f, 1.1f)));
        HostCalls::Toast_Show(message);
        HostCalls::SET_GAME_ANALITICS_METHOD("Daily Reward Claimed");
    }
    // Runs after a refusal as well as after a grant, so a press of the claim button closes the
    // popup a second later either way.
    runAction(eng::act::sequence(eng::act::delay(1.0f), eng::act::call([this] {
                                     hideAt({kHiddenX, kHiddenY});
                                 })));
}

// Tapping the frame has no effect and does not count as a claim.
void DailyReward_Popup::DailyReward_Popup_bg(eng::Node*) {}
