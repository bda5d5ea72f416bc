/*
 * Builds the next screen's scene and hands it with a transition to the director through go(), so a
 * change of screen replaces the running scene. launchScene() instead returns its scene for the
 * caller to run, since at launch there is no scene to leave. The two overlay functions replace
 * nothing: they add a node on top of the screen being left.
 */
#include "game/app/navigation.h"

#include <algorithm>

#include "engine/core/director.h"
#include "engine/scene/layer.h"
#include "game/daily/daily_challenge_spot_diff.h"
#include "game/play/spot_diff.h"
#include "game/screens/loading_screen.h"
#include "game/screens/main_screen.h"
#include "game/screens/play_area_loading.h"
#include "game/screens/theme_screen.h"
#include "game/state/shared_state.h"
#include "game/state/theme_catalogue.h"

namespace {

// Above everything a screen holds.
constexpr int kOverlayZ = 1000000;
constexpr float kShortFade = 0.3f;

void go(std::unique_ptr<eng::Scene> scene, eng::Transition transition) {
    eng::Director::get().replaceScene(std::move(scene), transition);
}

}  // namespace

namespace nav {

std::unique_ptr<eng::Scene> launchScene() { return Loading_Screen::createScene(); }

void toMainMenuAfterLoading() { go(Main_Screen::createScene(), eng::Transition::fade(1.0f)); }

void toMainMenu() { go(Main_Screen::createScene(), eng::Transition::fade(kShortFade)); }

void rebuildMainMenu() { go(Main_Screen::createScene(), eng::Transition::none()); }

void toThemes() { go(Theme_Screen::createScene(), eng::Transition::radialWipe(1.0f)); }

void toThemesAfterLevel() { go(Theme_Screen::createScene(), eng::Transition::fade(kShortFade)); }

void toLevel() { go(Spot_Diff::createScene(), eng::Transition::fade(kShortFade)); }

void toDailyLevel() {
    go(DailyChallenge_Spot_Diff::createScene(), eng::Transition::fade(kShortFade));
}

// Asks `play` itself for the new scene, so this code need not tell a regular level from a daily
// one.
void toSameKindLevel(Spot_Diff& play) {
    go(play.sameKindScene(), eng::Transition::fade(kShortFade));
}

// Level_no is raised to at least 1 for the prefetch only: 0 asks for level 1's pictures, while
// Level_no itself stays 0.
void showLevelEntry(eng::Node& themeScreen) {
    // The bar runs for about seven seconds: time enough to decode the level's pictures.
    Spot_Diff::prefetchLevelPictures(themes::currentTheme(), std::max(1, Level_no.load()));
    if (auto overlay = PlayArea_Enter_Loading::create())
        themeScreen.addChild(std::move(overlay), kOverlayZ);
}

void showLevelExit(eng::Node& playScene) {
    if (auto overlay = PlayArea_Exit_Loading::create())
        playScene.addChild(std::move(overlay), kOverlayZ);
}

}  // namespace nav
