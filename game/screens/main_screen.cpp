/*
 * Builds the main menu and routes its input. The play picture and the title are plain sprites, so
 * onTouchBegan tests them by hand, while the language and daily buttons are menu items with
 * handlers of their own. One second after init, timers spin the title, unfold the settings column
 * and turn the back key on. A spin switches input off for the whole game and a timer switches it
 * on again, so those two steps must stay paired.
 */
#include "game/screens/main_screen.h"

#include "engine/actions/action.h"
#include "engine/core/director.h"
#include "engine/core/event_dispatcher.h"
#include "engine/core/event_listener.h"
#include "engine/core/services.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "engine/store/key_value_store.h"
#include "game/app/navigation.h"
#include "game/daily/daily_challenge_popup.h"
#include "game/daily/daily_reward_popup.h"
#include "game/host/host_calls.h"
#include "game/popups/popup_layer.h"
#include "game/screens/language_selection.h"
#include "game/screens/settings_column.h"
#include "game/screens/title_picture.h"
#include "game/state/persisted_keys.h"
#include "game/state/shared_state.h"
#include "game/state/sound.h"

namespace {

// Swings between -deg and +deg, half a period each way, for ever.
std::unique_ptr<eng::Action> rocking(float seconds, float degrees) {
    // The angles are absolute, so the swing does not drift however long it runs; the first leg
    // starts from the node's current angle.
    return eng::act::repeatForever(eng::act::sequence(eng::act::rotateTo(seconds, -degrees),
                                                      eng::act::rotateTo(seconds, degrees)));
}

// This stops input everywhere, not just on this screen, so whoever calls it must also arrange for
// set_touch_enable to run.
void lockInput() { eng::Director::get().eventDispatcher().setEnabled(false); }

}  // namespace

std::unique_ptr<eng::Scene> Main_Screen::createScene() {
    auto scene = eng::Scene::create();
    if (auto layer = create()) scene->addChild(std::move(layer));
    return scene;
}

std::unique_ptr<Main_Screen> Main_Screen::create() { return eng::createNode<Main_Screen>(); }

Main_Screen::~Main_Screen() {
    // The global may already hold the panel of a newer menu when this one is destroyed. Clearing
    // it only when it is still this menu's panel avoids both a dangling pointer and wiping out the
    // newer one.
    if (Mainscreen_setting == panel_) Mainscreen_setting = nullptr;
}

bool Main_Screen::init() {
    const eng::Size size = eng::Director::get().visibleSize();
    width_ = size.width;
    height_ = size.height;
    // Only some heights follow the window: at height 2048 designY is 2, so the play picture stands
    // at 600, while the title keeps a fixed 250 points from the top, at 1798.
    const float designY = height_ / 1024;
    setAnchorPoint({0.5f, 1.0f});

    if (auto panel = SettingsColumn::create()) {
        panel->setPosition(-50 * width_ / 768, height_ - 400);
        panel_ = addChild(std::move(panel), 100);
    }
    Mainscreen_setting = panel_;

    auto background = eng::Sprite::create("MainScreen_BG_I_Pad_Size.webp");
    background->setPosition(width_ / 2, height_ / 2);
    background->setScale(width_ / 768, height_ / 1024);
    background->setFillsBeside(true);
    background_ = addChild(std::move(background));

    // Both branches have to set title_, since the lines below, the spin and the touch test
    // dereference it without a check.
    if (languageChosen()) {
        IS_LANG_CHANGED(0.0f);
    } else {
        title_ = addChild(eng::Sprite::create(titlePicture()));
    }
    title_->setPosition(width_ / 2, height_ - 250);
    title_->setScale(1.0f);
    title_->runAction(rocking(0.5f, 3.0f));

    auto character = eng::Sprite::create("MainScreen_Char.webp");
    character->setAnchorPoint({0.5f, 0.0f});
    character->setPosition(width_ / 2, 0);
    character->setScale(0.8f);
    character_ = addChild(std::move(character));

    auto play = eng::Sprite::create("Setting_Play_Button.webp");
    play->setPosition(width_ / 2 + 10, 300 * designY);
    play->setScale(1.0f);
    play->runAction(rocking(1.0f, 10.0f));
    // Runs together with the rocking above; one changes the angle, the other the scale, so they do
    // not conflict.
    play->runAction(eng::act::repeatForever(
        eng::act::sequence(eng::act::scaleTo(1.0f, 0.9f), eng::act::scaleTo(1.0f, 1.0f))));
    play_ = addChild(std::move(play));

    scheduleOnce([this](float dt) { view_complete_SettingOPEN(dt); }, 1.0f,
                 "view_complete_SettingOPEN");

    // Takes the handler as a member pointer so that one lambda can serve all three buttons, and
    // returns the menu around the item.
    auto addButton = [this](const char* image, float scale, eng::Vec2 at,
                            void (Main_Screen::*handler)(eng::Node*)) {
        const eng::ImageButton button = eng::addImageButton(
            *this, image, at, [this, handler](eng::Node* sender) { (this->*handler)(sender); },
            500);
        button.item->setScale(scale);
        return button.menu;
    };
    languageMenu_ = addButton("Multi_Button.webp", 1.0f, {width_ - 80, height_ / 2},
                              &Main_Screen::MultiLang_clicked);
    dailyRewardMenu_ = addButton("DailyReward_Button.webp", 0.7f, {width_ / 2, 180 * designY},
                                 &Main_Screen::DailyReward_clicked);
    dailyChallengeMenu_ =
        addButton("DailyChallenge_Button.webp", 0.7f, {width_ - 140, 180 * designY},
                  &Main_Screen::DailyChallenge_clicked);

    auto touches = eng::TouchOneByOneListener::create();
    touches->onBegan = [this](eng::Touch& touch) { return onTouchBegan(touch.location); };
    touches->onMoved = [](eng::Touch&) {};
    touches->onEnded = [](eng::Touch&) {};
    addEventListener(std::move(touches));
    // The back key stays off for the first second, so a press while the menu is still settling
    // does not open the exit dialog.
    scheduleOnce([this](float dt) { set_keypad_enable(dt); }, 1.0f, "set_keypad_enable");

    HostCalls::SET_GAME_SCREEN_NAME("Velmora_MainScreen");
    HostCalls::hideBannerAd();

    eng::KeyValueStore& store = eng::store();
    // Opens the daily reward unasked, once per store. The flag is flushed before the popup is
    // shown, so leaving during the half-second delay does not bring it up again at the next
    // launch.
    if (!store.getBool(keys::kDailyRewardFirstOpen, false)) {
        store.setBool(keys::kDailyRewardFirstOpen, true);
        store.flush();
        runAction(eng::act::sequence(eng::act::delay(0.5f), eng::act::call([this]() {
                                         if (auto popup = DailyReward_Popup::create())
                                             addChild(std::move(popup), 100000);
                                     })));
    }
    return true;
}

void Main_Screen::IS_LANG_CHANGED(float) {
    const int chosen = eng::store().getInt(keys::kLanguage, 0);
    // The stored number goes straight into the file name: 3 loads Language_title_3.webp. The
    // caller sets place and scale afterwards.
    title_ = addChild(eng::Sprite::create("Language_title_" + std::to_string(chosen) + ".webp"));
}

void Main_Screen::view_complete_SettingOPEN(float) {
    spinTitle();
    // Unfolds the column by pressing its settings button in code. Input is open during the first
    // second, so the player may have unfolded it already; the test keeps it from being pressed
    // again.
    if (panel_ != nullptr && !panel_->isUnfolded())
        panel_->panel_clicked(panel_->button(SettingsColumn::kSettings));
}

void Main_Screen::set_keypad_enable(float) { setKeypadEnabled(true); }

void Main_Screen::set_touch_enable(float) {
    eng::Director::get().eventDispatcher().setEnabled(true);
}

// The turn takes 1.0 s and the lock 1.5 s, so a second tap cannot start another turn before this
// one is over. The relative turn is added to the title's rocking.
void Main_Screen::spinTitle() {
    lockInput();
    scheduleOnce([this](float dt) { set_touch_enable(dt); }, 1.5f, "set_touch_enable");
    title_->runAction(eng::act::rotateBy(1.0f, 360.0f));
}

// Play is tested first, so it wins where its box overlaps the title's. The boxes are upright
// rectangles in world space, so the reachable area changes a little as the pictures rock and
// pulse.
bool Main_Screen::onTouchBegan(eng::Vec2 location) {
    if (play_->worldBoundingBox().contains(location)) {
        sound::playIfOn("PLay_button.wav");
        nav::toThemes();
    } else if (title_->worldBoundingBox().contains(location)) {
        spinTitle();
    }
    return true;
}

void Main_Screen::MultiLang_clicked(eng::Node*) {
    sound::tap();
    if (auto popup = LanguageSelection::create()) addChild(std::move(popup), 5000);
}

void Main_Screen::DailyReward_clicked(eng::Node*) {
    sound::tap();
    if (auto popup = DailyReward_Popup::create()) addChild(std::move(popup), 100000);
}

void Main_Screen::DailyChallenge_clicked(eng::Node*) {
    sound::tap();
    if (auto popup = DailyChallenge_Popup::create()) addChild(std::move(popup), 100000);
}

bool Main_Screen::coveredByPopup() const {
    // Looks at direct children only, which is where the handlers above add their popups. A popup
    // that has been hidden no longer counts.
    for (const eng::Node* child : children()) {
        const auto* popup = dynamic_cast<const PopupLayer*>(child);
        if (popup != nullptr && popup->isShown()) return true;
    }
    return false;
}

void Main_Screen::onKeyReleased(eng::KeyCode key) {
    // A daily popup switches its own key handling off; the menu beneath must not act either.
    if (key == eng::KeyCode::Back && !coveredByPopup()) HostCalls::exitDialog();
}
