/*
 * Shows the language choice as a set of tagged image buttons that share one handler. init places
 * everything in design points scaled to the window and starts the entrance: the panel slides in
 * while the menus stay hidden until their timers show them. A tap comes back through
 * Button_TouchMethod, which reads the sender's tag to close the popup, store a language or do
 * nothing but sound.
 */
#include "game/screens/language_selection.h"

#include <string>

#include "engine/actions/action.h"
#include "engine/core/director.h"
#include "engine/core/event_dispatcher.h"
#include "engine/core/services.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "engine/store/key_value_store.h"
#include "game/app/navigation.h"
#include "game/state/persisted_keys.h"
#include "game/state/shared_state.h"
#include "game/state/sound.h"

namespace {

// The language buttons' places on the panel, in design points, language 1 first: three per row.
constexpr std::array<eng::Vec2, LanguageSelection::kLanguageCount> kPortraitPlaces{{
    {180, 740},
    {380, 740},
    {580, 740},
    {180, 570},
    {380, 570},
    {580, 570},
    {180, 400},
    {380, 400},
    {580, 400},
    {180, 235},
    {380, 235},
}};
constexpr std::array<eng::Vec2, LanguageSelection::kLanguageCount> kLandscapePlaces{{
    {310, 650},
    {510, 650},
    {710, 650},
    {310, 510},
    {510, 510},
    {710, 510},
    {310, 340},
    {510, 340},
    {710, 340},
    {310, 180},
    {510, 180},
}};

// Each half lasts one second, so a full swing between the two scales takes two.
std::unique_ptr<eng::Action> pulse(float first, float second) {
    return eng::act::repeatForever(
        eng::act::sequence(eng::act::scaleTo(1.0f, first), eng::act::scaleTo(1.0f, second)));
}

}  // namespace

std::unique_ptr<LanguageSelection> LanguageSelection::create() {
    return eng::createNode<LanguageSelection>();
}

bool LanguageSelection::init() {
    eng::Director& director = eng::Director::get();
    // The dispatcher's switch is shared by the whole game, and the main menu turns it off while
    // its title spins; the popup needs it on to receive taps.
    director.eventDispatcher().setEnabled(true);
    const eng::Size size = director.visibleSize();
    width_ = size.width;
    height_ = size.height;
    const bool landscape = width_ > height_;
    // The design frame turns with the window: 1536 x 1024 is measured against 1024 x 768, giving
    // fx_ 1.5 and fy_ 1.33, while 768 x 1024 gives 1 and 1.
    fx_ = landscape ? width_ / 1024 : width_ / 768;
    fy_ = landscape ? height_ / 768 : height_ / 1024;
    auto handler = [this](eng::Node* sender) { Button_TouchMethod(sender); };

    // The dark background is a button: every tap that misses the others lands on it.
    background_ =
        eng::addImageButton(*this, "black_bg.webp", {width_ / 2, height_ / 2}, handler).item;
    background_->setScale(fx_, fy_);
    background_->setTag(kBackgroundTag);
    background_->setFillsBeside(true);

    // The panel slides in from the left onto the background's centre.
    const eng::Size bgSize = background_->contentSize();
    // The panel becomes a child of the background, so its place is in the background's own
    // unscaled units and the stretch set above applies to it too.
    const eng::Vec2 centre{bgSize.width / 2, bgSize.height / 2};
    auto panel = eng::Sprite::create("popup.webp");
    panel->setPosition(centre.x - 500, centre.y);
    panel->runAction(eng::act::moveTo(1.0f, centre));
    panel_ = background_->addChild(std::move(panel));

    // The close button travels in unseen and shows itself after 2.0 s.
    const float closeY = landscape ? 725.0f : 860.0f;
    const float closeX = landscape ? 815.0f : 670.0f;
    const eng::ImageButton close =
        eng::addImageButton(*this, "PopUp_Close.webp", point(-closeX, closeY), handler, 100);
    close_ = close.item;
    close_->setTag(kCloseTag);
    if (landscape) {
        close_->setScale((fx_ + fy_) * 0.5f);
    } else {
        close_->setScale(1.0f);
        // Hung by its top edge, so the pulse moves the lower edge and leaves the top where it is.
        close_->setAnchorPoint({0.5f, 1.0f});
        close_->runAction(pulse(0.9f, 0.8f));
    }
    closeMenu_ = close.menu;
    closeMenu_->setVisible(false);
    // One second of travel plus one of waiting. The menu moves while the pulse runs on the item
    // inside it, so the two actions do not disturb each other.
    closeMenu_->runAction(eng::act::sequence(eng::act::moveTo(1.0f, point(closeX, closeY)),
                                             eng::act::delay(1.0f), eng::act::show()));

    // At 768 x 1024 the sum is 2: buttons start at 0.7 and pulse between 0.7 and 0.6. In landscape
    // at 1024 x 768 they start at 0.6 and pulse between 0.6 and 0.5.
    const float sum = fx_ + fy_;
    const float startScale = landscape ? sum * 0.3f : sum * 0.5f * 0.7f;
    const float pulseHigh = landscape ? sum * 0.3f : sum * 0.35f;
    const float pulseLow = landscape ? sum * 0.25f : sum * 0.3f;
    const auto& places = landscape ? kLandscapePlaces : kPortraitPlaces;
    for (int k = 1; k <= kLanguageCount; ++k) {
        const std::string image = "Language_" + std::to_string(k) + ".webp";
        const eng::ImageButton button =
            eng::addImageButton(*this, image, point(places[k - 1].x, places[k - 1].y), handler);
        // Tags run from 0 to 10 while pictures and stored values run from 1 to 11; the handler
        // adds the one back.
        button.item->setTag(k - 1);
        button.item->setScale(startScale);
        button.item->runAction(pulse(pulseHigh, pulseLow));
        languages_[k - 1] = button.item;
        button.menu->setVisible(false);
        button.menu->runAction(eng::act::sequence(eng::act::delay(1.0f), eng::act::show()));
        languageMenus_[k - 1] = button.menu;
    }
    return true;
}

void LanguageSelection::Button_TouchMethod(eng::Node* sender) {
    sound::tap();
    // A null sender counts as the background, whose tag matches neither branch, so such a tap only
    // sounds.
    const int tag = sender != nullptr ? sender->tag() : kBackgroundTag;
    if (tag == kCloseTag) {
        setPosition(kParked);
    } else if (tag >= 0 && tag < kLanguageCount) {
        // The process-wide working copies follow the choice; the key is what the screens read.
        LanguageID = tag;
        ::set_language = tag + 1;
        eng::KeyValueStore& store = eng::store();
        store.setInt(keys::kLanguage, tag + 1);
        // Written out before the rebuild, because the new menu picks its title from this key.
        store.flush();
        nav::rebuildMainMenu();
    }
}
