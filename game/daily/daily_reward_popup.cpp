#include "game/daily/daily_reward_popup.h"

#include <cstdio>
#include <string>

#include "engine/actions/action.h"
#include "engine/core/director.h"
#include "engine/core/event_listener.h"
#include "engine/core/services.h"
#include "engine/scene/label.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "engine/store/key_value_store.h"
#include "game/app/shared_state.h"
#include "game/app/sound.h"
#include "game/daily/daily_bonus_manager.h"
#include "game/host/admob_helper.h"

namespace {

constexpr const char* kFont = "Marker Felt.ttf";
constexpr float kFontSize = 30;
constexpr eng::Color3B kBlue{0, 0, 255};
constexpr const char* kHighlighted = "DailyReward_Day_1.webp";
constexpr const char* kGrey = "DailyReward_Day_grayscale.webp";
// The day-number labels do not sit on an even grid: +120, then +123 per day.
constexpr float kDayLabelX[DailyReward_Popup::kDays] = {-200, -80, 43, 166, 289};

std::unique_ptr<eng::Label> blueLabel(const std::string& text) {
    auto label = eng::Label::createWithTTF(text, kFont, kFontSize, eng::TextAlignment::Center);
    label->setScale(1.0f);
    label->setTextColor(kBlue);
    return label;
}

}  // namespace

std::unique_ptr<DailyReward_Popup> DailyReward_Popup::create() { return eng::createNode<DailyReward_Popup>(); }

bool DailyReward_Popup::init() {
    if (!eng::Layer::init()) return false;
    const eng::Size win = eng::Director::get().winSize();
    width_ = win.width;
    height_ = win.height;
    setKeypadEnabled(false);
    setTouchEnabled(true);

    auto content = eng::Layer::create();
    content->setScale(1.0f);
    content_ = addChild(std::move(content), 50000);

    auto button = [this](const std::string& file, void (DailyReward_Popup::*handler)(eng::Node*),
                         eng::MenuItemImage*& item, eng::Menu*& menu, eng::Vec2 at) {
        auto made = eng::MenuItemImage::create(file, file, [this, handler](eng::Node* sender) { (this->*handler)(sender); });
        item = made.get();
        auto holder = eng::Menu::create(std::move(made));
        holder->setPosition(at);
        menu = content_->addChild(std::move(holder));
    };
    const eng::Vec2 centre{width_ / 2, height_ / 2};

    // The dim backdrop covers the window and takes every tap outside the claim button.
    button("black_bg.webp", &DailyReward_Popup::DailyReward_Popup_bg, backdropButton_, backdropMenu_, centre);
    backdropButton_->setScale(width_ / 768, height_ / 1024);
    backdropButton_->setOpacity(150);
    button("DailyReward_Popup.webp", &DailyReward_Popup::DailyReward_Popup_bg, frameButton_, frameMenu_, centre);

    for (int d = 1; d <= kDays; ++d) {
        const auto i = static_cast<std::size_t>(d - 1);
        const float k = static_cast<float>(d - 1);
        auto sprite = eng::Sprite::create(kHighlighted);
        sprite->setScale(0.9f);
        sprite->setPosition(width_ / 2 - 245 + 125 * k, height_ / 2 + 30);
        daySprites_[i] = content_->addChild(std::move(sprite), 10);

        auto number = blueLabel(std::to_string(d));
        number->setPosition(width_ / 2 + kDayLabelX[i], height_ / 2 + 100);
        dayLabels_[i] = content_->addChild(std::move(number), 500);

        auto amount = blueLabel(std::to_string(DailyBonusManager::kBonusHints));
        amount->setPosition(width_ / 2 - 240 + 130 * k, height_ / 2 - 40);
        amountLabels_[i] = content_->addChild(std::move(amount), 500);
    }
    for (eng::Label* amount : amountLabels_) amount->setString(std::to_string(DailyBonusManager::kBonusHints));

    currentDay = DailyBonusManager::getInstance().getCurrentDayIndexUTC();
    for (int d = 1; d <= kDays; ++d) daySprite(d)->setTexture(d == currentDay ? kHighlighted : kGrey);

    button("DailyReward_Claim_Button.webp", &DailyReward_Popup::DailyReward_Popup_CLAIM, claimButton_, claimMenu_,
           {width_ / 2, height_ / 2 - 180});

    // Takes single touches without swallowing: the backdrop's menu is what stops taps.
    auto touches = eng::TouchOneByOneListener::create();
    touches->onBegan = [](eng::Touch&) { return true; };
    touches->onMoved = [](eng::Touch&) {};
    touches->onEnded = [](eng::Touch&) {};
    addEventListener(std::move(touches));
    return true;
}

void DailyReward_Popup::DailyReward_Popup_CLAIM(eng::Node*) {
    sound::tap();
    DailyBonusManager& bonus = DailyBonusManager::getInstance();
    const int granted = bonus.claimToday();
    if (granted == 0) {
        AdmobHelper::Toast_Show(bonus.canClaimToday() ? "Error claiming reward. Please try again."
                                                      : "Already claimed today. Come back tomorrow!");
    } else {
        const int day = bonus.getCurrentDayIndexUTC();
        char message[128];
        std::snprintf(message, sizeof message, "Day %d Reward: You got %d hints! Total: %d", day, granted,
                      eng::store().getInt("no_of_hint", 0));
        sound::playIfOn("Coin.mp3");
        // Past the fifth day the last label stands for today.
        eng::Label* label = amountLabel(day >= 1 && day <= kDays ? day : kDays);
        label->runAction(eng::act::sequence(eng::act::jumpBy(0.2f, {0, 10}, 10, 3), eng::act::scaleTo(0.5f, 1.1f)));
        AdmobHelper::Toast_Show(message);
        AdmobHelper::SET_GAME_ANALITICS_METHOD("Daily Reward Claimed");
    }
    runAction(eng::act::sequence(eng::act::delay(1.0f), eng::act::call([this] { setPosition(kHiddenX, kHiddenY); })));
}

void DailyReward_Popup::DailyReward_Popup_bg(eng::Node*) {}
