/*
 * Adapts the regular play scene to daily levels by overriding its hooks for object placement,
 * panels and level end. When a level is finished it stores the result and then opens the
 * view-complete panel, which offers the next level or the way back. The level number and the day's
 * range come from shared globals set by the calendar popup. The buttons that leave the scene first
 * ask takeWayOut, and do nothing when it refuses.
 */
#include "game/daily/daily_challenge_spot_diff.h"

#include "engine/actions/action.h"
#include "engine/core/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/sprite.h"
#include "game/app/navigation.h"
#include "game/daily/daily_challenge_manager.h"
#include "game/play/level_layout.h"
#include "game/state/shared_state.h"
#include "game/state/sound.h"
#include "game/state/theme_catalogue.h"

// If the layer cannot be created, the caller still gets a scene, only an empty one.
std::unique_ptr<eng::Scene> DailyChallenge_Spot_Diff::createScene() {
    auto scene = eng::Scene::create();
    if (auto layer = create()) scene->addChild(std::move(layer));
    return scene;
}

std::unique_ptr<DailyChallenge_Spot_Diff> DailyChallenge_Spot_Diff::create() {
    return eng::createNode<DailyChallenge_Spot_Diff>();
}

// --- What differs from the regular scene -------------------------------------------------------

int DailyChallenge_Spot_Diff::normalisedLevel(int level) const {
    // Daily levels run from 1 to 90. The unset value 0 and 91, one past the last, both become
    // level 1.
    return level == 0 || level == 91 ? 1 : level;
}

// Tray icons are placed under any theme, while the objects depend on the theme and on a layout
// record. The zero arguments are not used by either method.
void DailyChallenge_Spot_Diff::positionLevelObjects() {
    CREATE_Diff_Obj(0.0f);
    Diff_Obj_Position(0.0f);
}

void DailyChallenge_Spot_Diff::CREATE_Diff_Obj(float) { placeTrayIcons(); }

void DailyChallenge_Spot_Diff::Diff_Obj_Position(float) {
    if (themes::currentTheme() != kDailyThemeKey) return;
    // A level without a record in the daily table gets no objects placed here.
    if (const LayoutRecord* record = dailyLayoutRecord(Level_no)) placeObjects(*record);
}

eng::Vec2 DailyChallenge_Spot_Diff::skipLevelPosition() const {
    // Out of reach: a daily level cannot be skipped.
    return {80 * viewSize.width / 768 + 8888889011863552.0f, viewSize.height / 2 + 460};
}

void DailyChallenge_Spot_Diff::createPanels() {
    // The regular panels are built first and the daily one is added to them, not put in their
    // place.
    Spot_Diff::createPanels();
    Create_ViewComplete();
}

void DailyChallenge_Spot_Diff::onLevelCompleted() {
    const int level = Level_no;
    // The flag must be set before the panel opens, because ViewComplete_open reads the flag of the
    // day's last level to choose between a next button and the celebration.
    DailyChallengeManager::markLevelCompleted(level);
    requestRatingIfDue();
    unlockNextLevel();
    // The day captured when the popup opened, even past the 24-hour boundary.
    DailyChallengeManager::addDayProgress(currentDay);
    ViewComplete_open();
}

std::unique_ptr<eng::Scene> DailyChallenge_Spot_Diff::createSameKindScene() {
    return createScene();
}

void DailyChallenge_Spot_Diff::Level_clicked(eng::Node*) {
    // When the way out is refused, the tap has no sound and no effect. The next and back buttons
    // of the view-complete panel use the same gate.
    if (!takeWayOut()) return;
    // The pause panel's back button sounds whatever the effects switch says.
    sound::playAlways("Tap.mp3");
    nav::toMainMenu();
}

// --- The view-complete panel --------------------------------------------------------------------

void DailyChallenge_Spot_Diff::Create_ViewComplete() {
    const float w = viewSize.width;
    const float h = viewSize.height;
    ViewComplete_layer = addHiddenPanel(1000);

    // Builds one button in the panel and hands its item and menu back through the reference
    // parameters, so each call fills two members. The menu is kept as well because disabling and
    // moving a button are done on it.
    auto button = [this](const char* file, void (DailyChallenge_Spot_Diff::*handler)(eng::Node*),
                         eng::MenuItemImage*& item, eng::Menu*& menu, eng::Vec2 at) {
        const eng::ImageButton made = eng::addImageButton(
            *ViewComplete_layer, file, at,
            [this, handler](eng::Node* sender) { (this->*handler)(sender); }, 500);
        item = made.item;
        menu = made.menu;
    };

    // The backdrop takes every tap that lands on the panel.
    button("DailyChallenge_ViewComplete_BG.webp",
           &DailyChallenge_Spot_Diff::CompleteView_Popup_bg_clicked, ViewComplete_bg,
           ViewComplete_bg_menu, {w / 2, h / 2});
    // Each axis is stretched on its own: a 768 by 1024 view gives a scale of 1, and a view 1536
    // wide gives 2 across.
    ViewComplete_bg->setScale(w / 768, h / 1024);
    ViewComplete_bg->setOpacity(200);
    ViewComplete_bg->setFillsBeside(true);

    auto congratulations = eng::Sprite::create("DailyChallenge_ViewComplete_Congratulations.webp");
    congratulations->setPosition(w / 2, h - 300);
    ViewComplete_Congratulations = ViewComplete_layer->addChild(std::move(congratulations), 500);

    auto trophy = eng::Sprite::create("DailyChallenge_ViewComplete_WinningTrophy.webp");
    trophy->setPosition(w / 2, h / 2);
    // Stays hidden until the day's last level is completed.
    trophy->setVisible(false);
    ViewComplete_Trophy = ViewComplete_layer->addChild(std::move(trophy), 500);

    button("DailyChallenge_ViewComplete_Next.webp",
           &DailyChallenge_Spot_Diff::CompleteView_Popup_Next_clicked, ViewComplete_Next,
           ViewComplete_Next_menu, {w / 2, h / 2 - 300});
    button("DailyChallenge_ViewComplete_Back.webp",
           &DailyChallenge_Spot_Diff::CompleteView_Popup_Back_clicked, ViewComplete_Back,
           ViewComplete_Back_menu, {w / 2, h / 2 - 500});
}

void DailyChallenge_Spot_Diff::ViewComplete_open() {
    // At once, without the regular level end's wait.
    ViewComplete_layer->runAction(
        eng::act::sequence(eng::act::delay(0.0f), eng::act::scaleTo(0.5f, 1.0f)));
    // The test looks at the day's last level, not the one just played. On day 4, finishing level
    // 10 or 11 returns here and keeps the next button; once 12 is flagged the celebration follows.
    if (!DailyChallengeManager::isLevelCompleted(DailyChallenge_MAX_Level_No)) return;

    // The day's third level: only the way back remains, and the day is celebrated.
    ViewComplete_Next_menu->setPosition(kNextAwayX, kNextAwayY);
    ViewComplete_Trophy->setVisible(true);
    // The burst is optional: if it cannot be created, the trophy and the cheering still come. It
    // is added to the scene layer and not to the panel, so the panel's growth from scale 0 does
    // not affect it.
    if (auto burst = eng::ParticleSystem::create("levelup.plist")) {
        burst->setScale(2.0f, 2.0f);
        burst->setPosition(viewSize.width / 2, viewSize.height);
        addChild(std::move(burst), 1000);
    }
    sound::playIfOn("DailyChallenge_CrowdCheering.mp3");
}

void DailyChallenge_Spot_Diff::CompleteView_Popup_Next_clicked(eng::Node*) {
    if (!takeWayOut()) return;
    // Disabled first: a second tap during the wait would skip a level, even into tomorrow's.
    ViewComplete_Next_menu->setEnabled(false);
    sound::tap();
    // The new scene reads Level_no, so it is raised before the scene change. It stays within the
    // day, since the button is moved away once the last level is done.
    ++Level_no;
    runAction(
        eng::act::sequence(eng::act::delay(0.5f), eng::act::call([] { nav::toDailyLevel(); })));
}

void DailyChallenge_Spot_Diff::CompleteView_Popup_Back_clicked(eng::Node*) {
    if (!takeWayOut()) return;
    // Disabled first: a second tap during the wait would build the main menu twice.
    ViewComplete_Back_menu->setEnabled(false);
    sound::tap();
    // Half a second passes before the scene changes. Level_no is left as it is, unlike in the next
    // button's handler.
    runAction(eng::act::sequence(eng::act::delay(0.5f), eng::act::call([] { nav::toMainMenu(); })));
}

// Taking the tap is all the backdrop does, so the handler has nothing to add.
void DailyChallenge_Spot_Diff::CompleteView_Popup_bg_clicked(eng::Node*) {}
