// The language popup of the main menu: eleven language buttons and a close button on a panel
// over a dark background that catches every other tap. A choice stores "set_language" and
// rebuilds the main menu at once.
#pragma once

#include <array>
#include <memory>

#include "engine/base/check.h"
#include "engine/scene/layer.h"

namespace eng {
class Menu;
class MenuItemImage;
class Sprite;
}  // namespace eng

class LanguageSelection : public eng::Layer {
public:
    static constexpr int kLanguageCount = 11;
    static constexpr int kCloseTag = 420;
    static constexpr int kBackgroundTag = 1000;
    // Where a closed popup is parked, out of sight and out of reach.
    static constexpr eng::Vec2 kParked{564654592.0f, 56456456.0f};

    static std::unique_ptr<LanguageSelection> create();
    bool init() override;

    // The one handler of every button; acts on the sender's tag.
    void Button_TouchMethod(eng::Node* sender);

    eng::MenuItemImage* closeButton() const { return close_; }
    eng::Menu* closeMenu() const { return closeMenu_; }
    // Language k (1..11).
    eng::MenuItemImage* languageButton(int k) const { return eng::oneBased(languages_, k); }
    eng::Menu* languageMenu(int k) const { return eng::oneBased(languageMenus_, k); }
    eng::MenuItemImage* background() const { return background_; }
    eng::Sprite* panel() const { return panel_; }

private:
    eng::Vec2 point(float x, float y) const { return {x * fx_, y * fy_}; }

    float width_ = 0, height_ = 0;
    float fx_ = 1, fy_ = 1;
    eng::MenuItemImage* background_ = nullptr;
    eng::Sprite* panel_ = nullptr;
    eng::MenuItemImage* close_ = nullptr;
    eng::Menu* closeMenu_ = nullptr;
    std::array<eng::MenuItemImage*, kLanguageCount> languages_{};
    std::array<eng::Menu*, kLanguageCount> languageMenus_{};
};
