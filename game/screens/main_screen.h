// The main menu: title, character, the swinging Play sprite, the settings column, the language
// button and the two daily buttons. Play leads to the theme selection screen.
#pragma once

#include <memory>

#include "engine/scene/layer.h"
#include "game/screens/named_screen.h"

namespace eng {
class Menu;
class Sprite;
}  // namespace eng

class SettingsColumn;

class Main_Screen : public eng::Layer, public NamedScreen {
public:
    static constexpr std::string_view kScreenName = "Main_Screen";
    std::string_view screenName() const override { return kScreenName; }
    static std::unique_ptr<eng::Scene> createScene();
    static std::unique_ptr<Main_Screen> create();
    ~Main_Screen() override;
    bool init() override;

    // Builds the title from the chosen language's picture.
    void IS_LANG_CHANGED(float dt);
    // 1.0 s after construction: title spin, 1.5 s input lock, settings column unfolded.
    void view_complete_SettingOPEN(float dt);
    // 1.0 s after construction: the back key starts to count.
    void set_keypad_enable(float dt);
    // Ends an input lock.
    void set_touch_enable(float dt);

    void MultiLang_clicked(eng::Node* sender);
    void DailyReward_clicked(eng::Node* sender);
    void DailyChallenge_clicked(eng::Node* sender);

    void onKeyReleased(eng::KeyCode key) override;

    eng::Sprite* title() const { return title_; }
    eng::Sprite* playButton() const { return play_; }
    SettingsColumn* settingPanel() const { return panel_; }

private:
    bool onTouchBegan(eng::Vec2 location);
    // Input off for 1.5 s while the title turns once.
    void spinTitle();
    // A popup (daily reward, daily challenge) is open over the menu.
    bool coveredByPopup() const;

    float width_ = 0, height_ = 0;
    SettingsColumn* panel_ = nullptr;
    eng::Sprite* background_ = nullptr;
    eng::Sprite* title_ = nullptr;
    eng::Sprite* character_ = nullptr;
    eng::Sprite* play_ = nullptr;
    eng::Menu* languageMenu_ = nullptr;
    eng::Menu* dailyRewardMenu_ = nullptr;
    eng::Menu* dailyChallengeMenu_ = nullptr;
};
