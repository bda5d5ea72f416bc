/*
 * Shows the theme tabs and the selected theme's levels, and starts the level that is tapped. A tab
 * tap runs loadThemeItems(), which opens the theme and rebuilds the list, or puts up a progress
 * bar when the pictures are not ready and runs again once they are. A per-frame pass hides buttons
 * far from the list's window. A level tap is remembered in members, and after half a second
 * startChosenLevel() writes it back to the stored theme and the global Level_no before navigating.
 */
#include "game/screens/theme_screen.h"

#include <string>

#include "engine/actions/action.h"
#include "engine/assets/asset_paths.h"
#include "engine/core/director.h"
#include "engine/core/event_listener.h"
#include "engine/core/services.h"
#include "engine/scene/button.h"
#include "engine/scene/layer.h"
#include "engine/scene/loading_bar.h"
#include "engine/scene/menu.h"
#include "engine/scene/scroll_view.h"
#include "engine/scene/sprite.h"
#include "engine/store/key_value_store.h"
#include "game/app/navigation.h"
#include "game/host/host_calls.h"
#include "game/screens/view_scale.h"
#include "game/state/shared_state.h"
#include "game/state/sound.h"
#include "game/state/theme_catalogue.h"

namespace {

// The tab strip and the level list share the screen below this band at the top.
constexpr float kTopBand = 300.0f;
constexpr float kTabStripHeight = 120.0f;
constexpr float kTabGap = 20.0f;
// The level list: two columns, 350 points apart, rows 400 apart.
constexpr int kColumns = 2;
// Picture centres: the columns lie at x = 210 and 560, the first row 180 below the top of the
// scrolled content.
constexpr float kColumnX0 = 210.0f, kColumnStep = 350.0f;
constexpr float kRowTop = 180.0f, kRowStep = 400.0f;

// Shared by all instances. showNearLevels() reads it on each pass, but the decoding hint is set
// only when a button is built, so a change reaches the hint with the next loadThemeItems().
bool fullSizeLevelPictures = false;
// Level buttons this far outside the list's window are not drawn, so their pictures are only
// decoded when a scroll brings them near (one row of 400 points ahead).
constexpr float kDrawMargin = 400.0f;

// Level pictures are shown at 0.42: decoding them at about that many pixels (times the frame's
// pixels per point, so a sharper screen still gets every pixel it shows) keeps a screen of
// thirty at a fraction of the memory and decoding time, and draws the same.
void hintLevelPicture(eng::Button& button) {
    if (fullSizeLevelPictures) return;
    // For example, a content scale of 2 gives a hint of 0.42 * 2 = 0.84.
    button.setPictureScaleHint(Theme_Screen::kLevelScale * eng::Director::get().contentScale());
}

}  // namespace

void Theme_Screen::setFullSizeLevelPictures(bool fullSize) { fullSizeLevelPictures = fullSize; }

std::unique_ptr<eng::Scene> Theme_Screen::createScene() {
    auto scene = eng::Scene::create();
    // If creation fails, the caller still gets a scene, but an empty one.
    if (auto layer = create()) scene->addChild(std::move(layer));
    return scene;
}

std::unique_ptr<Theme_Screen> Theme_Screen::create() { return eng::createNode<Theme_Screen>(); }

bool Theme_Screen::init() {
    const eng::Size size = eng::Director::get().visibleSize();
    width_ = size.width;
    height_ = size.height;
    setAnchorPoint({0.5f, 1.0f});
    HostCalls::isDataConnection();

    auto background = eng::Sprite::create("ThemeSelection_LevelScreen_BG.webp");
    background->setScale(width_ / 768, height_ / 1024);
    background->setPosition(width_ / 2, height_ / 2);
    background->setFillsBeside(true);
    background_ = addChild(std::move(background));

    createThemeTabs();
    // Must precede loadThemeItems(), which uses items_ without a null check.
    createItemsScrollView();
    loadThemeItems(1);

    const eng::ImageButton home = eng::addImageButton(
        *this, "Previous_Button.webp", {width_ / 2 - 284, height_ - 100},
        [this](eng::Node* sender) { Home_clicked(sender); }, 100);
    home.item->setScale(1.0f);
    home_ = home.menu;

    auto touches = eng::TouchOneByOneListener::create();
    touches->onBegan = [](eng::Touch&) { return true; };
    addEventListener(std::move(touches));
    setKeypadEnabled(true);
    ViewScaleAdaptation(*this, 0.0f).start();

    HostCalls::SET_GAME_SCREEN_NAME("Tarrowind_Theme_Screen");
    schedule([this](float dt) { showNearLevels(dt); }, "showNearLevels");
    return true;
}

// Button boxes are in the inner container's coordinates; adding the container's y offset turns
// them into window coordinates, where the window spans 0 to its height. With a window 724 high, a
// button is kept while its top edge is at least -400 and its bottom edge at most 1124.
void Theme_Screen::showNearLevels(float) {
    if (items_ == nullptr) return;
    const float offset = items_->innerContainerPosition().y;
    const float top = items_->contentSize().height + kDrawMargin;
    for (eng::Node* level : items_->innerContainer()->children()) {
        if (fullSizeLevelPictures) {
            // Set explicitly, because an earlier pass with the flag off may have hidden this
            // button.
            level->setVisible(true);
            continue;
        }
        const eng::Rect box = level->boundingBox();
        const float low = box.minY() + offset, high = box.maxY() + offset;
        level->setVisible(high >= -kDrawMargin && low <= top);
    }
}

void Theme_Screen::createThemeTabs() {
    const eng::Size visible = eng::Director::get().visibleSize();
    auto strip = eng::ScrollView::create(eng::ScrollView::Direction::Horizontal);
    strip->setContentSize({visible.width, kTabStripHeight});
    // The strip's lower edge is exactly the list's upper edge: at height 1024 it covers 724 to 844
    // and leaves 180 above it for the Home button.
    strip->setPosition(0, visible.height - kTopBand);
    strip->setBounceEnabled(true);
    tabs_ = addChild(std::move(strip));

    // Packed from the left, each tab as wide as its picture.
    float cursor = kTabGap;
    for (int i = 1; i <= themes::kThemeCount; ++i) {
        const std::string image = "Velmora_Screen_Char_" + std::to_string(i) + ".webp";
        auto tab = eng::Button::create(image, image);
        const float tabWidth = tab->contentSize().width * tab->scaleX();
        // Positions are centres. With tabs 150 wide the first centre is 20 + 75 = 95, the cursor
        // moves on to 190, and the second centre is 265.
        tab->setPosition(cursor + tabWidth / 2, 50);
        tab->setTag(i);
        tab->addClickEventListener([this](eng::Node* sender) { tabClicked(sender); });
        tabs_->innerContainer()->addChild(std::move(tab));
        cursor += tabWidth + kTabGap;
    }
    // The cursor already includes the gap after the last tab, so the right end has the same margin
    // as the left.
    tabs_->setInnerContainerSize({cursor, kTabStripHeight});
}

void Theme_Screen::createItemsScrollView() {
    const eng::Size visible = eng::Director::get().visibleSize();
    auto area = eng::ScrollView::create(eng::ScrollView::Direction::Vertical);
    area->setContentSize({visible.width, visible.height - kTopBand});
    area->setPosition(0, 0);
    area->setBounceEnabled(true);
    items_ = addChild(std::move(area));
}

int Theme_Screen::getItemCountForTheme(int theme) const { return themes::levelCount(theme); }

// Rebuilds the whole list on every call, also for the theme already shown. The prefix is read back
// after openTheme(), so an unknown number works with the stored theme but has a count of 0 and
// leaves the list empty.
void Theme_Screen::loadThemeItems(int theme) {
    sound::playAlways("tap_sound.mp3");
    // Whatever theme the player looks at is opened: its first level is playable.
    const bool known = theme >= 1 && theme <= themes::kThemeCount;
    themes::openTheme(known ? std::string(themes::prefix(theme)) : themes::currentTheme());
    const std::string prefix = themes::currentTheme();

    items_->innerContainer()->removeAllChildren();
    // A tab tapped during a wait drops that wait. Its timer has to go as well: it writes to
    // packBar_, which leaves with the layer, and would later load the earlier theme.
    if (packWait_) {
        unschedule("packWait");
        packWait_->removeFromParent();
        packWait_ = nullptr;
        packBar_ = nullptr;
    }
    const int count = getItemCountForTheme(theme);
    // Rounds up, so an odd last level gets its own row. 30 levels make 15 rows and a height of 205
    // + 5250 + 700 = 6155; the gap term counts one less than the rows.
    const int rows = (count + kColumns - 1) / kColumns;
    const float contentHeight =
        205.0f + 350.0f * static_cast<float>(rows) + 50.0f * static_cast<float>(rows - 1);
    items_->setInnerContainerSize({items_->contentSize().width, contentHeight});
    if (count == 0) return;
    // Only the first level's picture is checked, and it stands for the whole theme: once it is
    // ready, all buttons are built.
    if (const std::string first = themes::levelPicture(prefix, 1); !eng::assetReady(first)) {
        waitForPictures(theme, first);
        return;
    }

    for (int i = 1; i <= count; ++i) {
        // Level 4 gives column 1, row 1: x = 560 and y = contentHeight - 580. y grows upward,
        // hence the subtraction from the content height.
        const int column = (i - 1) % kColumns;
        const int row = (i - 1) / kColumns;
        const std::string image = themes::levelPicture(prefix, i);
        auto level = eng::Button::create(image, image);
        level->setPosition(kColumnX0 + kColumnStep * static_cast<float>(column),
                           contentHeight - kRowTop - kRowStep * static_cast<float>(row));
        level->setScale(kLevelScale);
        hintLevelPicture(*level);
        level->setTag(i);
        // Opacity is also the lock state: levelClicked() accepts a button only at exactly
        // kOpenOpacity, so any other dimming or fading of an open level would block its taps.
        level->setOpacity(kLockedOpacity);
        if (themes::isPlayable(prefix, i)) level->setOpacity(kOpenOpacity);
        level->addClickEventListener([this](eng::Node* sender) { levelClicked(sender); });
        items_->innerContainer()->addChild(std::move(level));
    }
    // Run at once rather than at the next timer step, so the new far-off buttons are not drawn,
    // and decoded, in between.
    showNearLevels(0.0f);
}

void Theme_Screen::waitForPictures(int theme, const std::string& picture) {
    eng::requestAsset(picture);
    auto wait = eng::Layer::create();
    wait->setContentSize(items_->contentSize());
    auto back = eng::Sprite::create("Level_Change_Loading_Bar_Back.webp");
    back->setPosition(width_ / 2, items_->contentSize().height / 2);
    wait->addChild(std::move(back));
    auto bar = eng::LoadingBar::create("Level_Change_Loadnig_line_inside.webp", 0.0f);
    bar->setPosition(width_ / 2, items_->contentSize().height / 2);
    packBar_ = wait->addChild(std::move(bar));
    packWait_ = addChild(std::move(wait), 50);
    // The picture name is captured by copy, since the parameter refers to a local string of
    // loadThemeItems() that is gone before the first tick. When the picture is ready,
    // loadThemeItems() itself removes this timer and the bar.
    schedule(
        [this, theme, picture](float) {
            if (!eng::assetReady(picture)) {
                packBar_->setPercent(100.0f * eng::assetProgress(picture));
                return;
            }
            loadThemeItems(theme);
        },
        "packWait");
}

void Theme_Screen::tabClicked(eng::Node* sender) { loadThemeItems(sender->tag()); }

void Theme_Screen::levelClicked(eng::Node* sender) {
    // levelChosen_ is not reset afterwards, so one screen object starts at most one level.
    if (levelChosen_ || sender->opacity() != kOpenOpacity) return;
    levelChosen_ = true;
    chosenTheme_ = themes::currentTheme();
    chosenLevel_ = sender->tag();
    Level_no = chosenLevel_;
    sound::playAlways("tap_sound.mp3");
    runAction(eng::act::sequence(eng::act::delay(0.5f),
                                 eng::act::call([this]() { startChosenLevel(); })));
}

void Theme_Screen::startChosenLevel() {
    // The play scene reads the stored theme and Level_no: both back to what was tapped.
    eng::KeyValueStore& store = eng::store();
    // If a level is tapped in theme 2 and tab 3 within the half second, the store holds theme 3 by
    // now and is set back to 2. Without such a change nothing is written.
    if (themes::currentTheme() != chosenTheme_) {
        store.setString(themes::kCurrentThemeKey, chosenTheme_);
        store.flush();
    }
    Level_no = chosenLevel_;
    nav::showLevelEntry(*this);
}

void Theme_Screen::Home_clicked(eng::Node*) {
    sound::playAlways("tap_sound.mp3");
    nav::toMainMenu();
}

// Back opens the host's dialog instead of returning to the main menu, which is the Home button's
// job; other keys are ignored.
void Theme_Screen::onKeyReleased(eng::KeyCode key) {
    if (key == eng::KeyCode::Back) HostCalls::keybackNativeAdDialog();
}
