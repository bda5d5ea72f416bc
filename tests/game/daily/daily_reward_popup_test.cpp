// The daily reward popup over a plain screen: highlight, claim, toasts, sounds and leaving.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/backend/headless/recording_audio.h"
#include "engine/base/wall_clock.h"
#include "engine/core/director.h"
#include "engine/core/event_listener.h"
#include "engine/scene/label.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "engine/store/key_value_store.h"
#include "game/daily/daily_reward_popup.h"
#include "game/state/shared_state.h"
#include "tests/game/support/game_test.h"

namespace {

// Opens the reward popup over a bare layer, picks the bonus day by moving the wall clock, and
// checks what a claim leaves in the store, the host log, the recorded sounds and the labels.
// SetUp() launches the game and then puts the empty opener screen in place of its own. open() adds
// a popup there and clears both records, so the lists a test reads start after the opening. Once a
// claim has been made the popup leaves by itself, and tests follow that through hidden().
constexpr double kInstall = 1'800'000'000.0;
constexpr double kDay = 86400.0;

class DailyRewardPopupTest : public GameTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(launchGame());
        auto scene = eng::Scene::create();
        // The layer's pointer must be kept now: the next line moves the scene into the director,
        // which owns it from then on.
        opener_ = scene->addChild(eng::Layer::create());
        eng::Director::get().replaceScene(std::move(scene));
        driver.frames(1);
    }
    DailyReward_Popup* open() {
        DailyReward_Popup* popup = opener_->addChild(DailyReward_Popup::create(), 100000);
        driver.frames(1);
        // Cleared only after a frame has run, so that sounds and host calls of the opening don't
        // mix with those of the test.
        driver.audio().clear();
        clearHostCalls();
        return popup;
    }
    std::vector<std::string> toasts() const {
        std::vector<std::string> out;
        for (const auto& c : hostCalls())
            if (c.method == "Toast_Show") out.push_back(c.argument);
        return out;
    }
    // A popup that leaves is taken out of its opener (and destroyed): only compare pointers.
    bool hidden(const DailyReward_Popup* popup) const {
        const auto& kids = opener_->children();
        return std::find(kids.begin(), kids.end(), popup) == kids.end();
    }
    eng::Layer* opener_ = nullptr;
};

TEST_F(DailyRewardPopupTest, DayHighlightFollowsTheBonusDay) {
    // Days 1 to 5 light up their own picture. From day 6 on none is lit, though currentDay goes on
    // counting.
    const struct {
        int dayIndex;
        int highlighted;  // 0: none
    } cases[] = {{1, 1}, {2, 2}, {5, 5}, {6, 0}, {7, 0}, {40, 0}};
    for (const auto& c : cases) {
        eng::setWallClockNow(kInstall + (c.dayIndex - 1) * kDay + 5);
        // No round claims, so earlier popups stay in the opener; the checks go through the pointer
        // to the newest one.
        DailyReward_Popup* popup = open();
        EXPECT_EQ(currentDay, c.dayIndex);
        for (int d = 1; d <= DailyReward_Popup::kDays; ++d) {
            EXPECT_EQ(popup->daySprite(d)->file(), d == c.highlighted
                                                       ? "DailyReward_Day_1.webp"
                                                       : "DailyReward_Day_grayscale.webp")
                << "day index " << c.dayIndex << ", day " << d;
            EXPECT_EQ(popup->dayLabel(d)->string(), std::to_string(d));
            EXPECT_EQ(popup->amountLabel(d)->string(), "5");
        }
    }
}

TEST_F(DailyRewardPopupTest, FirstDayClaimGivesFiveHints) {
    DailyReward_Popup* popup = open();
    tapNode(popup->claimButton());
    EXPECT_EQ(storeInt("no_of_hint"), 5);
    EXPECT_EQ(toasts(), std::vector<std::string>{"Day 1 Reward: You got 5 hints! Total: 5"});
    // The toast, then the analytics event.
    const auto names = hostCallNames();
    // Asserted, not just expected, because the lines below index the second call.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], "SET_GAME_ANALITICS_METHOD");
    EXPECT_EQ(hostCalls()[1].argument, "Daily Reward Claimed");
    EXPECT_EQ(driver.audio().effectsPlayed(), (std::vector<std::string>{"Tap.mp3", "Coin.mp3"}));

    // Day 1's amount label jumps three times, ending 10 points up, then grows to 1.1 and stays.
    const float baseline = popup->amountLabel(2)->position().y;
    driver.advance(0.1);
    EXPECT_GT(popup->amountLabel(1)->position().y, baseline);
    // 0.8 s after the claim both the jumps and the growth are over, so exact values can be
    // compared.
    driver.advance(0.7);
    EXPECT_FLOAT_EQ(popup->amountLabel(1)->scaleX(), 1.1f);
    EXPECT_FLOAT_EQ(popup->amountLabel(2)->scaleX(), 1.0f);
    EXPECT_FLOAT_EQ(popup->amountLabel(1)->position().y, baseline + 10);
}

TEST_F(DailyRewardPopupTest, PopupLeavesOneSecondAfterTheClaim) {
    DailyReward_Popup* popup = open();
    tapNode(popup->claimButton());
    // 0.9 s and then 1.1 s after the claim: the two checks close in on the one-second mark from
    // both sides.
    driver.advance(0.9);
    EXPECT_FALSE(hidden(popup));
    driver.advance(0.2);
    EXPECT_TRUE(hidden(popup));
    // Gone from the opener: taps reach the screen beneath again.
    int openerTouches = 0;
    auto listener = eng::TouchOneByOneListener::create();
    listener->onBegan = [&](eng::Touch&) {
        ++openerTouches;
        return true;
    };
    opener_->addEventListener(std::move(listener));
    // Where the claim button was.
    const eng::Size win = eng::Director::get().winSize();
    // A popup that was merely invisible would still take this tap. The hint count below, still 5,
    // shows that no second claim came of it.
    driver.tap({win.width / 2, win.height / 2 - 180});
    driver.frames(1);
    EXPECT_EQ(openerTouches, 1);
    EXPECT_EQ(storeInt("no_of_hint"), 5);
}

TEST_F(DailyRewardPopupTest, SecondClaimOnTheSameDay) {
    tapNode(open()->claimButton());
    // Long enough for the first popup to be gone, so the second claim is made on a popup of its
    // own.
    driver.advance(1.5);
    DailyReward_Popup* again = open();
    tapNode(again->claimButton());
    EXPECT_EQ(storeInt("no_of_hint"), 5);
    EXPECT_EQ(toasts(), std::vector<std::string>{"Already claimed today. Come back tomorrow!"});
    EXPECT_EQ(hostCallCount("SET_GAME_ANALITICS_METHOD"), 0);
    // A refused claim still gives the tap sound, but no coin.
    EXPECT_EQ(driver.audio().effectsPlayed(), std::vector<std::string>{"Tap.mp3"});
    driver.advance(1.1);
    EXPECT_TRUE(hidden(again));
}

TEST_F(DailyRewardPopupTest, DaySevenAnimatesTheLastLabel) {
    // A start other than 0 shows that the toast gives the new total: 12 + 5 = 17.
    driver.store().setInt("no_of_hint", 12);
    // Six whole days after install is day 7. It has no label of its own, so the fifth and last one
    // moves in its place.
    eng::setWallClockNow(kInstall + 6 * kDay);
    DailyReward_Popup* popup = open();
    tapNode(popup->claimButton());
    EXPECT_EQ(toasts(), std::vector<std::string>{"Day 7 Reward: You got 5 hints! Total: 17"});
    driver.advance(0.8);
    EXPECT_FLOAT_EQ(popup->amountLabel(5)->scaleX(), 1.1f);
    for (int d = 1; d < 5; ++d) EXPECT_FLOAT_EQ(popup->amountLabel(d)->scaleX(), 1.0f);
}

TEST_F(DailyRewardPopupTest, EffectsSwitchOffSilencesTapAndCoin) {
    driver.store().setBool("IS_VFX_Sound", false);
    tapNode(open()->claimButton());
    EXPECT_TRUE(driver.audio().effectsPlayed().empty());
    // The switch affects the sounds alone; the hints are still given.
    EXPECT_EQ(storeInt("no_of_hint"), 5);
}

TEST_F(DailyRewardPopupTest, BackdropAndBackKeyDoNothing) {
    DailyReward_Popup* popup = open();
    int openerTouches = 0;
    auto listener = eng::TouchOneByOneListener::create();
    listener->onBegan = [&](eng::Touch&) {
        ++openerTouches;
        return true;
    };
    opener_->addEventListener(std::move(listener));

    // A corner away from the claim button. The listener sits on the layer beneath, so a count of 0
    // means the popup kept the tap to itself.
    driver.tap({40, 40});
    driver.frames(1);
    driver.back();
    // Longer than the second a claimed popup takes to leave, so a departure set off by the tap or
    // the key would show.
    driver.advance(1.5);
    EXPECT_FALSE(hidden(popup));
    EXPECT_EQ(openerTouches, 0);
    EXPECT_EQ(storeInt("no_of_hint"), 0);
    EXPECT_TRUE(hostCalls().empty());
    EXPECT_TRUE(driver.audio().effectsPlayed().empty());
}

}  // namespace
