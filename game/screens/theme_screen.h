// Theme selection: a scrolling strip of sixteen theme tabs and, below it, the thirty levels of the
// selected theme in two columns, open levels bright and locked ones dimmed. An open level starts
// through the entry overlay; Home goes back to the main menu.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/layer.h"
#include "game/screens/named_screen.h"

namespace eng {
class LoadingBar;
class Button;
class Menu;
class ScrollView;
class Sprite;
}  // namespace eng

class Theme_Screen : public eng::Layer, public NamedScreen {
public:
    static constexpr std::string_view kScreenName = "Theme_Screen";
    std::string_view screenName() const override { return kScreenName; }
    // Opacity of a locked and of an open level.
    static constexpr int kLockedOpacity = 150;
    static constexpr int kOpenOpacity = 255;
    // Level pictures are shown at this fraction of their size.
    static constexpr float kLevelScale = 0.42f;

    static std::unique_ptr<eng::Scene> createScene();
    static std::unique_ptr<Theme_Screen> create();
    bool init() override;

    void createThemeTabs();
    void createItemsScrollView();
    // Selects theme 1..16 (any other number only re-opens the stored theme's level 1) and fills
    // the items area with its level buttons.
    void loadThemeItems(int theme);
    // 30 for themes 1..16, 0 otherwise.
    int getItemCountForTheme(int theme) const;
    void Home_clicked(eng::Node* sender);

    void onKeyReleased(eng::KeyCode key) override;

    eng::ScrollView* tabStrip() const { return tabs_; }
    eng::ScrollView* itemsArea() const { return items_; }
    eng::Menu* homeMenu() const { return home_; }

    // Every frame: level buttons far outside the list's window are not drawn (nor decoded).
    void showNearLevels(float dt);

    // Off by default. On: every level picture drawn and decoded at full size, the plain way the
    // benchmark compares with.
    static void setFullSizeLevelPictures(bool fullSize);

    // The bar shown while the theme's pictures arrive (nullptr when none is needed).
    eng::Node* packWait() const { return packWait_; }

private:
    void tabClicked(eng::Node* sender);
    void levelClicked(eng::Node* sender);
    // At the end of the level tap's delay: the chosen level starts through the entry overlay.
    void startChosenLevel();
    // Where the pictures come later (the browser): a bar over the list until they are here,
    // then the list is made again.
    void waitForPictures(int theme, const std::string& picture);

    float width_ = 0, height_ = 0;
    eng::Sprite* background_ = nullptr;
    eng::ScrollView* tabs_ = nullptr;
    eng::ScrollView* items_ = nullptr;
    eng::Menu* home_ = nullptr;
    // The level tapped and the theme it was tapped in, kept from the tap on: a tab tapped during
    // the delay changes the stored theme, and the level must not follow it. Once a level is
    // chosen, later level taps are ignored.
    bool levelChosen_ = false;
    std::string chosenTheme_;
    int chosenLevel_ = 0;
    eng::Node* packWait_ = nullptr;
    eng::LoadingBar* packBar_ = nullptr;
};
