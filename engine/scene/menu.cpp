// Menu items and the menu that routes touches to them.
#include "engine/scene/menu.h"

#include <algorithm>

#include "engine/core/director.h"
#include "engine/core/event_listener.h"

namespace eng {

// --- MenuItem ---------------------------------------------------------------------------------

MenuItem::MenuItem(Callback callback) : callback_(std::move(callback)) {
    setAnchorPoint({0.5f, 0.5f});
    setCascadeOpacity(true);
}

void MenuItem::activate() {
    // This guard also covers direct calls: a disabled item, or one without a callback, stays
    // silent whoever calls activate().
    if (!enabled_ || !callback_) return;
    // The callback may replace it (or its whole scene): call a copy.
    Callback cb = callback_;
    cb(this);
}

// --- MenuItemImage ----------------------------------------------------------------------------

namespace {
// An empty name means "no picture", without the missing-file warning.
std::unique_ptr<Sprite> pictureOf(const std::string& file) {
    // A failed create() takes the same path as an empty name and ends in an empty sprite, because
    // the item's methods use both pictures without a null check.
    std::unique_ptr<Sprite> s = file.empty() ? nullptr : Sprite::create(file);
    return s ? std::move(s) : Sprite::create();
}
}  // namespace

std::unique_ptr<MenuItemImage> MenuItemImage::create(const std::string& normal,
                                                     const std::string& pressed,
                                                     Callback callback) {
    return createNode<MenuItemImage>(normal, pressed, std::move(callback));
}

MenuItemImage::MenuItemImage(const std::string& normal, const std::string& pressed,
                             Callback callback)
    : MenuItem(std::move(callback)) {
    // The child list owns both sprites; normal_ and pressed_ only borrow them, so they must stay
    // children for as long as the item lives.
    normal_ = addChild(pictureOf(normal));
    pressed_ = addChild(pictureOf(pressed));
    pressed_->setVisible(false);
    // The sprite was just made from this file, so when it reports the same name the call loads
    // nothing and only sizes the item and centres the pictures.
    setNormalImage(normal);
}

void MenuItemImage::setNormalImage(const std::string& file) {
    if (file != normal_->file()) normal_->setTexture(file);
    // The item is as big as its normal picture; both pictures sit centred on it.
    const Size s = normal_->contentSize();
    // A 100 x 40 picture makes the item 100 x 40 and puts both pictures at (50, 20). Touches are
    // tested against this size, so a larger pressed picture does not widen the touch area.
    setContentSize(s);
    normal_->setPosition(s.width / 2, s.height / 2);
    pressed_->setPosition(s.width / 2, s.height / 2);
}

void MenuItemImage::setPressedImage(const std::string& file) { pressed_->setTexture(file); }

const std::string& MenuItemImage::normalImage() const { return normal_->file(); }

const std::string& MenuItemImage::pressedImage() const { return pressed_->file(); }

void MenuItemImage::setSelected(bool selected) {
    MenuItem::setSelected(selected);
    // Without a pressed picture the normal one stays up, so a selected item never goes blank. One
    // of the two is shown at a time.
    const bool showPressed = selected && pressed_->hasPicture();
    pressed_->setVisible(showPressed);
    normal_->setVisible(!showPressed);
}

void MenuItemImage::setFillsBeside(bool fills) {
    MenuItem::setFillsBeside(fills);
    normal_->setFillsBeside(fills);
    pressed_->setFillsBeside(fills);
}

// --- Menu -------------------------------------------------------------------------------------

std::unique_ptr<Menu> Menu::create() { return createNode<Menu>(); }

std::unique_ptr<Menu> Menu::create(std::unique_ptr<MenuItem> item) {
    auto menu = createNode<Menu>();
    if (menu && item) menu->addItem(std::move(item));
    return menu;
}

ImageButton addImageButton(Node& parent, const std::string& picture, Vec2 position,
                           MenuItem::Callback callback, int localZ) {
    auto item = MenuItemImage::create(picture, picture, std::move(callback));
    ImageButton button;
    // The raw pointer is taken before the item moves into the menu, which owns it from then on.
    button.item = item.get();
    auto menu = Menu::create(std::move(item));
    // The item stays at (0, 0) in its menu and has a centred anchor, so `position` is where the
    // middle of the picture lands.
    menu->setPosition(position);
    button.menu = parent.addChild(std::move(menu), localZ);
    return button;
}

Menu::Menu() {
    setIgnoreAnchorForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::get().winSize());
    setCascadeOpacity(true);

    auto listener = TouchOneByOneListener::create();
    listener->swallowTouches = true;
    // Returning true claims the touch for this menu; false leaves it to other listeners. The
    // handlers capture `this`, which holds because the node owns the listener.
    listener->onBegan = [this](Touch& t) {
        if (!enabled_ || !isEffectivelyVisible()) return false;
        tracked_ = itemAt(t.location);
        if (!tracked_) return false;
        tracked_->setSelected(true);
        return true;
    };
    listener->onMoved = [this](Touch& t) {
        // Pressed while the finger is on the item it began on.
        if (holdsTracked()) tracked_->setSelected(itemAt(t.location) == tracked_);
    };
    listener->onEnded = [this](Touch& t) {
        MenuItem* item = holdsTracked() ? tracked_ : nullptr;
        // Tracking ends before the callback runs, since that callback may remove the item or the
        // menu. The item is also deselected first, so the callback finds it unpressed.
        tracked_ = nullptr;
        if (!item) return;
        item->setSelected(false);
        if (itemAt(t.location) == item) item->activate();
    };
    listener->onCancelled = [this](Touch&) {
        if (holdsTracked()) tracked_->setSelected(false);
        tracked_ = nullptr;
    };
    addEventListener(std::move(listener));
}

MenuItem* Menu::addItem(std::unique_ptr<MenuItem> item, int localZ) {
    return addChild(std::move(item), localZ);
}

MenuItem* Menu::item() const {
    for (Node* c : children()) {
        if (auto* i = dynamic_cast<MenuItem*>(c)) return i;
    }
    return nullptr;
}

// A touch cut short by leaving the scene must not leave an item tracked when the menu is shown
// again.
void Menu::onEnter() {
    Node::onEnter();
    tracked_ = nullptr;
}

bool Menu::holdsTracked() const {
    // The item may have been removed (and destroyed) while the finger was down: look, do not
    // touch.
    if (!tracked_) return false;
    const auto& kids = children();
    return std::find(kids.begin(), kids.end(), static_cast<Node*>(tracked_)) != kids.end();
}

MenuItem* Menu::itemAt(Vec2 windowPoint) const {
    const std::vector<Node*>& kids = children();
    // Front to back: the item drawn last wins an overlap.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        // Skipped items let the touch fall through to one beneath them. It also means an item
        // disabled or hidden during a press does not fire on release.
        if (!item || !item->isEnabled() || !item->isEffectivelyVisible()) continue;
        // The test uses the upright box around the item, so a rotated item also reacts in the
        // corners outside its picture.
        if (item->worldBoundingBox().contains(windowPoint)) return item;
    }
    return nullptr;
}

}  // namespace eng
