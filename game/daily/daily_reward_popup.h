// The daily reward popup: five day pictures with the current day highlighted and one claim
// button worth the day's five hints. The main menu opens a new one at z-order 100000; it leaves
// 1.0 s after any claim by moving far off the window.
#pragma once

#include <array>
#include <memory>

#include "game/popups/popup_layer.h"

namespace eng {
class Label;
class Menu;
class MenuItemImage;
class Node;
class Sprite;
}  // namespace eng

class DailyReward_Popup : public PopupLayer {
public:
    static constexpr int kDays = 5;
    // Where the popup goes when it leaves.
    static constexpr float kHiddenX = 564654592.0f;
    static constexpr float kHiddenY = 56456456.0f;

    static std::unique_ptr<DailyReward_Popup> create();
    bool init() override;

    // Claim button: grants today's bonus when due, tells the player, then leaves after 1.0 s.
    void DailyReward_Popup_CLAIM(eng::Node* sender);
    // Backdrop and frame: nothing.
    void DailyReward_Popup_bg(eng::Node* sender);

    eng::Sprite* daySprite(int day) const { return daySprites_[static_cast<std::size_t>(day - 1)]; }
    eng::Label* dayLabel(int day) const { return dayLabels_[static_cast<std::size_t>(day - 1)]; }
    eng::Label* amountLabel(int day) const {
        return amountLabels_[static_cast<std::size_t>(day - 1)];
    }
    eng::MenuItemImage* claimButton() const { return claimButton_; }

    eng::MenuItemImage* frameButton() const { return frameButton_; }

protected:
    void backgroundTapped(eng::Node* sender) override { DailyReward_Popup_bg(sender); }

private:
    eng::MenuItemImage* frameButton_ = nullptr;
    eng::Menu* frameMenu_ = nullptr;
    std::array<eng::Sprite*, kDays> daySprites_{};
    std::array<eng::Label*, kDays> dayLabels_{};
    std::array<eng::Label*, kDays> amountLabels_{};
    eng::MenuItemImage* claimButton_ = nullptr;
    eng::Menu* claimMenu_ = nullptr;
};
