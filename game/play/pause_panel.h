// The play scene's pause panel, which is also its level-end panel: a grey full-view layer,
// hidden at scale 0 until opened, with the backdrop and frame, the title, the row of resume,
// restart, next and menu buttons, and the four links to other games. The scene says what the
// buttons do.
#pragma once

#include <functional>

#include "engine/base/types.h"

namespace eng {
class LayerColor;
class Menu;
class MenuItemImage;
class Node;
class Sprite;
}  // namespace eng

class PausePanel {
public:
    using Handler = std::function<void(eng::Node*)>;
    struct Handlers {
        Handler backdrop, frame, replay, play, next, level;
        Handler games[4];
    };

    // A grey full-view panel on owner, hidden at scale 0 (which also keeps it from taking
    // touches) until it is opened by scaling it to 1.
    static eng::LayerColor* addHidden(eng::Node& owner, eng::Size view, int localZ);

    // Builds the panel on owner at localZ.
    void build(eng::Node& owner, eng::Size view, int localZ, Handlers handlers);
    // Grows it into view; a level's end names it so and opens it after 2 s.
    void open(bool levelCompleted);
    // Shrinks it away (resume).
    void close();
    // The level-end arrangement: next takes the centre, resume goes out of reach.
    void arrangeForLevelEnd(eng::Size view);

    eng::LayerColor* layer() const { return PausePopup_layer; }
    eng::Sprite* title() const { return PausePopup_title; }
    eng::MenuItemImage* backdrop() const { return PausePopup_bg; }
    eng::MenuItemImage* frame() const { return PausePopup_frame; }
    eng::Menu* playMenu() const { return Play_menu; }
    eng::Menu* nextMenu() const { return Next_menu; }
    eng::Menu* replayMenu() const { return Replay_menu; }
    eng::Menu* levelMenu() const { return Level_menu; }
    // Game link k, 1..4.
    eng::Menu* gameMenu(int k) const;

private:
    eng::LayerColor* PausePopup_layer = nullptr;
    eng::MenuItemImage* PausePopup_bg = nullptr;
    eng::Menu* PausePopup_bg_menu = nullptr;
    eng::MenuItemImage* PausePopup_frame = nullptr;
    eng::Menu* PausePopup_frame_menu = nullptr;
    eng::Sprite* PausePopup_title = nullptr;
    eng::Menu* Play_menu = nullptr;
    eng::Menu* Next_menu = nullptr;
    eng::Menu* Replay_menu = nullptr;
    eng::Menu* Level_menu = nullptr;
    eng::Menu* Game_menus[4] = {};
};
