// The play scene of a daily challenge level: the regular play scene with the daily level set
// (levels 1..90 under "DailyChallenge_"), smaller half-transparent objects, no reachable skip
// button, a pause menu that leads back to the main menu, and its own level-end panel (the
// view-complete panel) that records the day's progress and celebrates the day's third level.
#pragma once

#include <memory>

#include "game/play/spot_diff.h"

namespace eng {
class LayerColor;
class Menu;
class MenuItemImage;
class Node;
class Scene;
class Sprite;
}  // namespace eng

class DailyChallenge_Spot_Diff : public Spot_Diff {
public:
    static constexpr std::string_view kScreenName = "DailyChallenge_Spot_Diff";
    std::string_view screenName() const override { return kScreenName; }
    // Where the next button goes after the day's last level.
    static constexpr float kNextAwayX = 120000.0f;
    static constexpr float kNextAwayY = 1200000.0f;

    static std::unique_ptr<eng::Scene> createScene();
    static std::unique_ptr<DailyChallenge_Spot_Diff> create();

    // Tray icons to their slots, whatever the theme.
    void CREATE_Diff_Obj(float dt);
    // Objects from the daily table (only under "DailyChallenge_", levels 1..90).
    void Diff_Obj_Position(float dt) override;

    // The view-complete panel: built hidden (scale 0), opened at the level's end.
    void Create_ViewComplete();
    void ViewComplete_open();
    void CompleteView_Popup_Next_clicked(eng::Node* sender);
    void CompleteView_Popup_Back_clicked(eng::Node* sender);
    void CompleteView_Popup_bg_clicked(eng::Node* sender);

    // The pause menu's back button: to the main menu.
    void Level_clicked(eng::Node* sender) override;

    // Read-outs for tests and scripts.
    eng::LayerColor* viewCompletePanel() const { return ViewComplete_layer; }
    eng::Menu* viewCompleteNextMenu() const { return ViewComplete_Next_menu; }
    eng::Menu* viewCompleteBackMenu() const { return ViewComplete_Back_menu; }
    eng::MenuItemImage* viewCompleteNextButton() const { return ViewComplete_Next; }
    eng::MenuItemImage* viewCompleteBackButton() const { return ViewComplete_Back; }
    eng::Sprite* trophy() const { return ViewComplete_Trophy; }
    eng::Sprite* congratulations() const { return ViewComplete_Congratulations; }

protected:
    int normalisedLevel(int level) const override;
    void positionLevelObjects() override;
    float objectScale() const override { return 0.7f; }
    int objectOpacity() const override { return 150; }
    int objectZOrder() const override { return 500; }
    eng::Vec2 skipLevelPosition() const override;
    void createPanels() override;
    void onLevelCompleted() override;
    std::unique_ptr<eng::Scene> createSameKindScene() override;

private:
    eng::LayerColor* ViewComplete_layer = nullptr;
    eng::MenuItemImage* ViewComplete_bg = nullptr;
    eng::Menu* ViewComplete_bg_menu = nullptr;
    eng::Sprite* ViewComplete_Congratulations = nullptr;
    eng::MenuItemImage* ViewComplete_Next = nullptr;
    eng::Menu* ViewComplete_Next_menu = nullptr;
    eng::MenuItemImage* ViewComplete_Back = nullptr;
    eng::Menu* ViewComplete_Back_menu = nullptr;
    eng::Sprite* ViewComplete_Trophy = nullptr;
};
