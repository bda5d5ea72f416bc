// Every change of screen the game makes, each with its transition. This is the only place that
// knows every screen: a screen asks to go somewhere instead of building the next one itself.
#pragma once

#include <memory>

namespace eng {
class Node;
class Scene;
}  // namespace eng
class Spot_Diff;
struct SkipLevelRequest;

namespace nav {

// The first scene of a launch (the loading screen).
std::unique_ptr<eng::Scene> launchScene();

// The main menu: after the loading screen (1.0 s fade), from the themes or a daily level (0.3 s
// fade), or built again at once (a new language).
void toMainMenuAfterLoading();
void toMainMenu();
void rebuildMainMenu();

// The theme screen: from the menu's Play (1.0 s clockwise radial wipe), or when the level exit
// overlay ends (0.3 s fade).
void toThemes();
void toThemesAfterLevel();

// A play scene for the stored theme and Level_no (0.3 s fade): a regular level, a daily level, or
// another one of the same kind as `play` (restart, next, out of lives).
void toLevel();
void toDailyLevel();
void toSameKindLevel(Spot_Diff& play);
// From any thread, after the host paid a skip: one second later (on the main thread), if the
// play scene that asked is still running and staying, the level after the one it asked for
// opens in a new play scene through a 0.3 s fade; otherwise the running screen stays.
void toLevelAfterSkip(const SkipLevelRequest& asked);

// The timed overlays around a level, laid over the screen they leave: the entry overlay over the
// theme screen (it then opens the level), the exit overlay over a play scene (then the themes).
void showLevelEntry(eng::Node& themeScreen);
void showLevelExit(eng::Node& playScene);

}  // namespace nav
