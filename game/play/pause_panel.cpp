/*
 * Builds an overlay of picture buttons once; later calls change only its scale, its title picture
 * and the places of two buttons. build must run before open, close and arrangeForLevelEnd, which
 * use the pointers it fills without checking them. The scene tree owns the nodes, so those
 * pointers hold only as long as the owner keeps the panel.
 */
#include "game/play/pause_panel.h"

#include "engine/actions/action.h"
#include "engine/base/check.h"
#include "engine/core/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"

namespace {

constexpr int kButtonZ = 500;

// An image button in a menu of its own; the menu is what the panel keeps.
eng::Menu* addButton(eng::Node& parent, const char* picture, eng::Vec2 position,
                     PausePanel::Handler callback, eng::MenuItemImage** itemOut = nullptr) {
    const eng::ImageButton button =
        eng::addImageButton(parent, picture, position, std::move(callback), kButtonZ);
    // Only callers that restyle the picture itself ask for the item: the backdrop, the frame and
    // the game links.
    if (itemOut) *itemOut = button.item;
    return button.menu;
}

}  // namespace

eng::LayerColor* PausePanel::addHidden(eng::Node& owner, eng::Size view, int localZ) {
    auto panel = eng::LayerColor::create({123, 123, 123, 123}, view.width, view.height);
    panel->setScale(0.0f);
    panel->setPosition(0, 0);
    panel->setFillsBeside(true);
    return owner.addChild(std::move(panel), localZ);
}

// The handlers are moved out of h one by one, so each can be given to one button only. The layer
// comes first because everything else is added to it.
void PausePanel::build(eng::Node& owner, eng::Size view, int localZ, Handlers h) {
    const float W = view.width, H = view.height;
    PausePopup_layer = addHidden(owner, view, localZ);
    eng::Node& panel = *PausePopup_layer;

    PausePopup_bg_menu =
        addButton(panel, "black_bg.webp", {W / 2, H / 2}, std::move(h.backdrop), &PausePopup_bg);
    PausePopup_bg->setScale(2.0f);
    PausePopup_bg->setOpacity(200);
    PausePopup_bg->setFillsBeside(true);
    PausePopup_frame_menu =
        addButton(panel, "Pause_popup.webp", {W / 2, H / 2}, std::move(h.frame), &PausePopup_frame);
    PausePopup_frame->setScale(1.3f);

    auto title = eng::Sprite::create("Game-paused.webp");
    title->setPosition(W / 2, H / 2 + 230);
    PausePopup_title = panel.addChild(std::move(title), kButtonZ);

    // The row of buttons, 200 apart; next waits out of reach until a level's end.
    Replay_menu =
        addButton(panel, "Setting_Retry.webp", {W / 2 - 200, H / 2 - 50}, std::move(h.replay));
    Play_menu =
        addButton(panel, "Setting_Play_Button.webp", {W / 2, H / 2 - 50}, std::move(h.play));
    // In a view 720 wide the row stands at x 160, 360 and 560, while next waits at 667026 until
    // arrangeForLevelEnd brings it in.
    Next_menu =
        addButton(panel, "Setting_Next.webp", {W / 2 + 666666, H / 2 - 50}, std::move(h.next));
    Level_menu =
        addButton(panel, "Setting_Menu.webp", {W / 2 + 200, H / 2 - 50}, std::move(h.level));

    // The four game links in a row, 150 apart.
    const float linkX = W / 2 - 220, linkY = H / 2 - 200;
    const char* pictures[] = {"Game_1.webp", "Game_2.webp", "Game_3.webp", "Game_4.webp"};
    for (int k = 0; k < 4; ++k) {
        eng::MenuItemImage* item = nullptr;
        // The links stand at W/2 - 220, - 70, + 80 and + 230. k picks picture, handler and slot
        // alike, so the second link is games[1] here and gameMenu(2) for callers.
        Game_menus[k] = addButton(panel, pictures[k], {linkX + 150.0f * k, linkY},
                                  std::move(h.games[k]), &item);
        item->setScale(0.8f);
    }
}

void PausePanel::open(bool levelCompleted) {
    if (levelCompleted) {
        PausePopup_title->setTexture("Level-sompleted.webp");
        // The panel overshoots to 1.1 and settles at 1.0, which takes 0.4 s; with the wait, it
        // stands still 2.4 s after a level's end.
        PausePopup_layer->runAction(eng::act::sequence(
            eng::act::delay(2.0f), eng::act::scaleTo(0.2f, 1.1f), eng::act::scaleTo(0.2f, 1.0f)));
    } else {
        PausePopup_layer->runAction(
            eng::act::sequence(eng::act::scaleTo(0.2f, 1.1f), eng::act::scaleTo(0.2f, 1.0f)));
    }
}

// Ends at scale 0, the state addHidden starts from, so the same panel can be opened again without
// a new build.
void PausePanel::close() {
    PausePopup_layer->runAction(
        eng::act::sequence(eng::act::scaleTo(0.2f, 1.1f), eng::act::scaleTo(0.2f, 0.0f)));
}

void PausePanel::arrangeForLevelEnd(eng::Size view) {
    const float H = eng::Director::get().winSize().height;
    // Only the x puts resume out of reach. Its height is a share of the window, 500 when that is
    // 1280 high, while next is centred in the view passed in.
    Play_menu->setPosition(view.width / 2 + 9999999, H * 400 / 1024);
    Next_menu->setPosition(view.width / 2, view.height / 2);
}

eng::Menu* PausePanel::gameMenu(int k) const {
    ENG_CHECK(k >= 1 && k <= 4, "gameMenu takes 1..4");
    // The range is tested again so that a wrong k gives null instead of reading outside
    // Game_menus, even if execution goes on after the check.
    return k >= 1 && k <= 4 ? Game_menus[k - 1] : nullptr;
}
