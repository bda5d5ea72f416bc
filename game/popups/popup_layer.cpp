/*
 * Builds the frame under a concrete popup and gives it a way to add buttons and to hide. A
 * subclass must let init succeed before it calls addButton, which dereferences the content layer
 * made there.
 */
#include "game/popups/popup_layer.h"

#include "engine/core/director.h"
#include "engine/core/event_listener.h"

bool PopupLayer::init() {
    if (!eng::Layer::init()) return false;
    const eng::Size win = eng::Director::get().winSize();
    width_ = win.width;
    height_ = win.height;
    // Popups never take the back key; the screen beneath keeps its own handling.
    setKeypadEnabled(false);
    setTouchEnabled(true);
    auto content = eng::Layer::create();
    content->setScale(1.0f);
    content_ = addChild(std::move(content), kContentZ);

    // The picture and dimming hooks are virtual and reach the subclass because they are called
    // here, not in the constructor. The scale is 1 on a 768 x 1024 window; 1536 x 1024 gives 2
    // across and 1 down.
    background_ = addButton(backgroundPicture(), {width_ / 2, height_ / 2},
                            [this](eng::Node* sender) { backgroundTapped(sender); },
                            {width_ / 768.0f, height_ / 1024.0f});
    backgroundMenu_ = static_cast<eng::Menu*>(background_->parent());
    if (dimBackground()) background_->setOpacity(kDimOpacity);
    background_->setFillsBeside(true);

    // Claims every touch without swallowing: the menus above do the blocking.
    auto listener = eng::TouchOneByOneListener::create();
    listener->onBegan = [](eng::Touch&) { return true; };
    listener->onMoved = [](eng::Touch&) {};
    listener->onEnded = [](eng::Touch&) {};
    addEventListener(std::move(listener));
    return true;
}

void PopupLayer::hideAt(eng::Vec2 farAway) {
    setPosition(farAway);
    // Set before the popup leaves its parent, so isShown is already false during the removal.
    hidden_ = true;
    removeFromParent();
}

eng::MenuItemImage* PopupLayer::addButton(const std::string& picture, eng::Vec2 position,
                                          eng::MenuItem::Callback callback, eng::Vec2 scale) {
    eng::MenuItemImage* item =
        eng::addImageButton(*content_, picture, position, std::move(callback)).item;
    item->setScale(scale.x, scale.y);
    return item;
}
