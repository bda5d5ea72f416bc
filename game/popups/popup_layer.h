// The frame every popup is built on: a window-sized layer whose content layer (z 50000) holds a
// full-window background button and the popup's own buttons, each in a menu of its own. The
// background catches every tap the popup's other buttons do not, so nothing beneath is reached.
// A popup hides by moving far away and leaves its opener at once: every opening makes a new one,
// so a popup kept once hidden would only pile up under a screen left open for days.
#pragma once

#include <memory>
#include <string>

#include "engine/base/types.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"

class PopupLayer : public eng::Layer {
public:
    // Local z-order of the content layer inside the popup.
    static constexpr int kContentZ = 50000;
    // Opacity of the dim background.
    static constexpr int kDimOpacity = 150;

    bool init() override;

    eng::Layer* content() const { return content_; }
    eng::MenuItemImage* background() const { return background_; }
    eng::Menu* backgroundMenu() const { return backgroundMenu_; }
    float width() const { return width_; }
    float height() const { return height_; }

    // Moves the whole popup far away, its buttons with it, and takes it out of its opener (it
    // is destroyed at the end of the frame, so the handler that hides it may go on running).
    void hideAt(eng::Vec2 farAway);
    // Open over its opener: not yet moved away.
    bool isShown() const { return !hidden_; }

protected:
    // The background picture ("black_bg.webp" dimmed, or an opaque one) and whether it is dimmed.
    virtual std::string backgroundPicture() const { return "black_bg.webp"; }
    virtual bool dimBackground() const { return true; }
    // The popup's do-nothing handler for background, panel and title.
    virtual void backgroundTapped(eng::Node* sender) = 0;

    // One image button (same picture normal and pressed) in a menu of its own at `position`,
    // added to the content layer; returns the item (its menu is item->parent()).
    eng::MenuItemImage* addButton(const std::string& picture, eng::Vec2 position,
                                  eng::MenuItem::Callback callback, eng::Vec2 scale = {1.0f, 1.0f});

private:
    float width_ = 0, height_ = 0;
    eng::Layer* content_ = nullptr;
    eng::MenuItemImage* background_ = nullptr;
    eng::Menu* backgroundMenu_ = nullptr;
    bool hidden_ = false;
};
