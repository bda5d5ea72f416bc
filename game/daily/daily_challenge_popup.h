// The daily challenge calendar: thirty day buttons (six columns, five rows) showing each day's
// state, today's progress bar and a close button. Today's button, or any earlier one, starts
// today's first unfinished daily level. The main menu opens a new one at z-order 100000.
#pragma once

#include <array>
#include <memory>

#include "game/popups/popup_layer.h"

namespace eng {
class Label;
class LoadingBar;
class Menu;
class MenuItemImage;
class Node;
class Sprite;
}  // namespace eng

class DailyChallenge_Popup : public PopupLayer {
public:
    static constexpr int kDays = 30;
    // Where the close button sends the popup.
    static constexpr float kHiddenX = 1200000.0f;
    static constexpr float kHiddenY = 1200000.0f;

    static std::unique_ptr<DailyChallenge_Popup> create();
    bool init() override;

    // Day buttons; the sender's tag is the day.
    void DailyChallenge_DaysMethod(eng::Node* sender);
    void DailyChallenge_CancelMethod(eng::Node* sender);
    // Backdrop and frame: nothing.
    void DailyChallenge_Popup_bg(eng::Node* sender);

    eng::MenuItemImage* dayButton(int day) const { return dayButtons_[index(day)]; }
    eng::Menu* dayMenu(int day) const { return dayMenus_[index(day)]; }
    eng::Label* dayLabel(int day) const { return dayLabels_[index(day)]; }
    eng::LoadingBar* progressBar(int day) const { return progressBars_[index(day)]; }
    eng::Sprite* progressBack(int day) const { return progressBacks_[index(day)]; }
    eng::MenuItemImage* frameButton() const { return frameButton_; }
    eng::MenuItemImage* closeButton() const { return closeButton_; }

protected:
    void backgroundTapped(eng::Node* sender) override { DailyChallenge_Popup_bg(sender); }

private:
    static std::size_t index(int day) { return static_cast<std::size_t>(day - 1); }
    void setDayPicture(int day, const char* file);

    eng::MenuItemImage* frameButton_ = nullptr;
    eng::Menu* frameMenu_ = nullptr;
    std::array<eng::Label*, kDays> dayLabels_{};
    std::array<eng::Sprite*, kDays> progressBacks_{};
    std::array<eng::LoadingBar*, kDays> progressBars_{};
    std::array<eng::MenuItemImage*, kDays> dayButtons_{};
    std::array<eng::Menu*, kDays> dayMenus_{};
    eng::MenuItemImage* closeButton_ = nullptr;
    eng::Menu* closeMenu_ = nullptr;
};
