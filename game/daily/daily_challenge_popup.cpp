/*
 * Builds the calendar grid, paints each day by its state and starts today's next unfinished level
 * when a day is tapped. init fixes today's index and level range in shared globals, and the tap
 * handler works from those, not from the clock. The handler then passes the chosen level on
 * through Level_no before it opens the play scene. The class keeps raw pointers to buttons, labels
 * and bars that are owned by the node tree.
 */
#include "game/daily/daily_challenge_popup.h"

#include <string>

#include "engine/assets/asset_paths.h"
#include "engine/core/director.h"
#include "engine/core/services.h"
#include "engine/scene/label.h"
#include "engine/scene/loading_bar.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "engine/store/key_value_store.h"
#include "game/app/navigation.h"
#include "game/daily/daily_challenge_manager.h"
#include "game/host/host_calls.h"
#include "game/state/shared_state.h"
#include "game/state/sound.h"
#include "game/state/theme_catalogue.h"

namespace {

constexpr const char* kDayPicture = "DailyChallenge_Day_1.webp";
constexpr const char* kTodayPicture = "DailyChallenge_Current_Day_Effect.webp";
constexpr const char* kCompletedPicture = "DailyChallenge_Current_Day_Complete.webp";
constexpr const char* kMissedPicture = "DailyChallenge_Day_grayscale.webp";
constexpr eng::Color3B kBlue{0, 0, 255};

}  // namespace

std::unique_ptr<DailyChallenge_Popup> DailyChallenge_Popup::create() {
    return eng::createNode<DailyChallenge_Popup>();
}

bool DailyChallenge_Popup::init() {
    // The frame brings the dim backdrop, the content layer and the touch handling.
    if (!PopupLayer::init()) return false;
    const float w = width();
    const float h = height();
    // The cast is unchecked: it relies on addButton placing each item directly inside a menu of
    // its own. That menu later carries the day's number and bar.
    auto menuOf = [](eng::MenuItemImage* item) { return static_cast<eng::Menu*>(item->parent()); };
    // Wraps a member function as a click callback. It captures this, so the callback must not
    // outlive the popup.
    auto handler = [this](void (DailyChallenge_Popup::*method)(eng::Node*)) {
        return [this, method](eng::Node* sender) { (this->*method)(sender); };
    };

    frameButton_ = addButton("DailyChallenge_Popup.webp", {w / 2, h / 2},
                             handler(&DailyChallenge_Popup::DailyChallenge_Popup_bg));
    frameMenu_ = menuOf(frameButton_);

    for (int d = 1; d <= kDays; ++d) {
        const std::size_t i = index(d);
        // Six columns of 94 points, day 1 top left.
        const auto column = static_cast<float>((d - 1) % 6);
        const auto row = static_cast<float>((d - 1) / 6);
        // Day 8 has column 7 % 6 = 1 and row 7 / 6 = 1, which puts it at w/2 - 141, h/2 + 36. Day
        // 30 ends the grid at w/2 + 235, h/2 - 246.
        dayButtons_[i] = addButton(kDayPicture, {w / 2 - 235 + 94 * column, h / 2 + 130 - 94 * row},
                                   handler(&DailyChallenge_Popup::DailyChallenge_DaysMethod));
        // The tag is how the shared click handler learns which day was tapped.
        dayButtons_[i]->setTag(d);
        dayMenus_[i] = menuOf(dayButtons_[i]);

        // The number sits on the menu's origin, that is centred on the button.
        auto number = eng::Label::createWithTTF(std::to_string(d), "Marker Felt.ttf", 50,
                                                eng::TextAlignment::Center);
        number->setTextColor(kBlue);
        number->setScale(1.0f);
        number->setPosition(0, 0);
        dayLabels_[i] = dayMenus_[i]->addChild(std::move(number), 500);

        // The track and the bar above it share scale, anchor and position so that they line up;
        // change them together. The anchor at the left edge keeps their left ends at the same
        // point. Both are built hidden for each day, and only today's pair is shown further down.
        auto back = eng::Sprite::create("Level_Change_Loading_Bar_Back.webp");
        back->setScale(0.15f);
        back->setAnchorPoint({0.0f, 0.5f});
        back->setPosition(-30, -30);
        back->setVisible(false);
        progressBacks_[i] = dayMenus_[i]->addChild(std::move(back));

        auto bar = eng::LoadingBar::create("Level_Change_Loadnig_line_inside.webp", 0.0f);
        bar->setScale(0.15f);
        bar->setAnchorPoint({0.0f, 0.5f});
        bar->setPosition(-30, -30);
        bar->setVisible(false);
        progressBars_[i] = dayMenus_[i]->addChild(std::move(bar));
    }

    // The index is kept within 1 to 30, so it can be used with the day accessors below without a
    // range check. It has to be set before the states are worked out and before the level range is
    // derived from it.
    currentDay = DailyChallengeManager::getInstance().getCurrentDayIndex();
    using State = DailyChallengeManager::DayState;
    for (int d = 1; d <= kDays; ++d) {
        switch (DailyChallengeManager::dayState(d, currentDay)) {
            case State::Today:
            case State::TodayCompleted:
                // Today's completion is marked below, after the bar.
                setDayPicture(d, kTodayPicture);
                break;
            case State::PastCompleted:
                setDayPicture(d, kCompletedPicture);
                // The number is hidden so that it does not cover the completed picture.
                dayLabel(d)->setVisible(false);
                break;
            case State::PastMissed: setDayPicture(d, kMissedPicture); break;
            case State::Future: setDayPicture(d, kDayPicture); break;
        }
    }

    eng::LoadingBar* todayBar = progressBar(currentDay);
    todayBar->setVisible(true);
    progressBack(currentDay)->setVisible(true);
    // The stored progress goes onto the newly built bar: two finished levels show as 66, three as
    // 99.
    if (todayBar->percent() <= 90)
        todayBar->setPercent(todayBar->percent() +
                             static_cast<float>(DailyChallengeManager::dayProgress(currentDay)));

    // On day 4 the range is levels 10 to 12. The tap handler and the daily play scene both read
    // these globals.
    DailyChallenge_MAX_Level_No = DailyChallengeManager::lastLevelOfDay(currentDay);
    DailyChallenge_MIN_Level_No = DailyChallengeManager::firstLevelOfDay(currentDay);
    // Where pictures arrive later (the browser), today's start coming while the player looks.
    eng::requestAsset(themes::levelPicture(themes::kDailyPrefix, DailyChallenge_MIN_Level_No));

    if (DailyChallengeManager::isDayCompleted(currentDay)) {
        setDayPicture(currentDay, kCompletedPicture);
        dayLabel(currentDay)->setVisible(false);
    }

    closeButton_ = addButton("DailyChallenge_Cancel.webp", {w / 2, h / 2 - 400},
                             handler(&DailyChallenge_Popup::DailyChallenge_CancelMethod));
    closeMenu_ = menuOf(closeButton_);

    // About the popup's centre: the layer's anchor is its pivot.
    setScale(1.2f);
    return true;
}

// Sets the normal and pressed pictures together; otherwise a press would briefly show the picture
// of another state.
void DailyChallenge_Popup::setDayPicture(int day, const char* file) {
    dayButton(day)->setNormalImage(file);
    dayButton(day)->setPressedImage(file);
}

void DailyChallenge_Popup::DailyChallenge_DaysMethod(eng::Node* sender) {
    sound::tap();
    const int day = sender->tag();
    // A future day gives the tap sound and nothing else.
    if (day > currentDay) return;

    // Any earlier day leads to today's levels as well.
    eng::KeyValueStore& store = eng::store();
    // Stored before the scene is opened, because the play scene places its objects only under the
    // daily theme.
    store.setString(themes::kCurrentThemeKey, themes::kDailyPrefix);
    store.flush();

    int next = 0;
    for (int level = DailyChallenge_MIN_Level_No; level <= DailyChallenge_MAX_Level_No && next == 0;
         ++level)
        if (!DailyChallengeManager::isLevelCompleted(level)) next = level;
    // The search left 0, so today's levels are all flagged and there is nothing to start.
    if (next == 0) {
        HostCalls::Toast_Show("Todays Challenge Completed. Come Back Tomorrow!");
        return;
    }
    // The level's picture must be ready before the scene opens. If it is not, it is requested and
    // the player is asked to tap again; Level_no is still unchanged at that point.
    if (const std::string picture = themes::levelPicture(themes::kDailyPrefix, next);
        !eng::assetReady(picture)) {
        eng::requestAsset(picture);
        HostCalls::Toast_Show("Today's pictures are still loading. Try again in a moment.");
        return;
    }
    Level_no = next;
    nav::toDailyLevel();
}

void DailyChallenge_Popup::DailyChallenge_CancelMethod(eng::Node*) {
    sound::tap();
    hideAt({kHiddenX, kHiddenY});
}

// A tap on the frame or the backdrop neither closes the popup nor starts a level.
void DailyChallenge_Popup::DailyChallenge_Popup_bg(eng::Node*) {}
