// Menu and image menu items. A menu is placed by its bottom-left corner, so an item at (0, 0)
// is centred on the menu's position. A menu claims and swallows a touch that begins on one of
// its enabled, effectively visible items and fires that item when the touch ends inside it.
// Menus cascade their opacity to their items.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/scene/sprite.h"

namespace eng {

class MenuItem : public Node {
public:
    using Callback = std::function<void(Node* sender)>;
    explicit MenuItem(Callback callback);
    std::string_view typeName() const override { return "MenuItem"; }

    void setCallback(Callback callback) { callback_ = std::move(callback); }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    // Fires the callback with this item as the sender.
    virtual void activate();
    virtual void setSelected(bool selected) { selected_ = selected; }
    bool isSelected() const { return selected_; }

private:
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

// An item showing a normal picture, and its pressed picture while a finger is on it.
class MenuItemImage : public MenuItem {
public:
    static std::unique_ptr<MenuItemImage> create(const std::string& normal,
                                                 const std::string& pressed, Callback callback);
    MenuItemImage(const std::string& normal, const std::string& pressed, Callback callback);
    std::string_view typeName() const override { return "MenuItemImage"; }

    void setNormalImage(const std::string& file);
    void setPressedImage(const std::string& file);
    const std::string& normalImage() const;
    const std::string& pressedImage() const;
    void setSelected(bool selected) override;
    void setFillsBeside(bool fills) override;

private:
    Sprite* normal_ = nullptr;
    Sprite* pressed_ = nullptr;
};

class Menu : public Node {
public:
    static std::unique_ptr<Menu> create();
    static std::unique_ptr<Menu> create(std::unique_ptr<MenuItem> item);
    Menu();
    std::string_view typeName() const override { return "Menu"; }

    MenuItem* addItem(std::unique_ptr<MenuItem> item, int localZ = 0);
    // A disabled menu ignores touches (its items stay as they are).
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    // The first item (menus here usually hold one).
    MenuItem* item() const;

    void onEnter() override;

private:
    MenuItem* itemAt(Vec2 windowPoint) const;
    bool holdsTracked() const;

    bool enabled_ = true;
    MenuItem* tracked_ = nullptr;
};

// A lone button the way screens place one: an image item (the same picture normal and pressed)
// in a menu of its own, so the menu can be moved, hidden or disabled as one.
struct ImageButton {
    Menu* menu = nullptr;
    MenuItemImage* item = nullptr;
};
// Adds such a button to `parent`, the menu at `position` and `localZ`.
ImageButton addImageButton(Node& parent, const std::string& picture, Vec2 position,
                           MenuItem::Callback callback, int localZ = 0);

}  // namespace eng
