// The folding settings column of the main menu: settings, sound-effects switch, music switch,
// more games and share. Folded, the four lower buttons hide under the settings button; the
// settings button unfolds them downward with a springy move.
#pragma once

#include <array>
#include <memory>

#include "engine/scene/layer.h"

namespace eng {
class Menu;
class MenuItemImage;
}  // namespace eng

class SettingsColumn : public eng::Layer {
public:
    // Column order of the menus; the tag of each button is its index + 1.
    enum Column { kSettings = 0, kEffects = 1, kMusic = 2, kMore = 3, kShare = 4 };
    static constexpr int kButtonCount = 5;

    static std::unique_ptr<SettingsColumn> create();
    bool init() override;

    // The one handler of all five buttons; acts on the sender's tag.
    void panel_clicked(eng::Node* sender);
    // Timer callback: the five menus take taps again.
    void panel_enable(float dt);

    bool isUnfolded() const { return unfolded_; }
    eng::MenuItemImage* button(Column column) const { return buttons_[column]; }
    eng::Menu* buttonMenu(Column column) const { return menus_[column]; }

private:
    eng::Menu* addButton(Column column, const char* image);
    void fold(bool unfold);
    // Shrink, overshoot, settle: the switches' and more-games' press animation.
    static void pressAnimation(eng::Node* button);

    int buttonCount_ = kButtonCount;
    bool unfolded_ = false;
    float width_ = 0, height_ = 0;
    std::array<eng::MenuItemImage*, kButtonCount> buttons_{};
    std::array<eng::Menu*, kButtonCount> menus_{};
};
