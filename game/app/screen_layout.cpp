/*
 * Lists what the running screen shows and where: the controls that take taps and, on a play scene,
 * its counters, tray icons and unfound objects. running() sends one Walk over the scene, then the
 * director's notification node, then the play scene's own items; add() drops whatever does not
 * show and converts the rest to window coordinates. The order matters, because a tap-taking node
 * that covers the screen erases the controls gathered before it. format() turns the finished list
 * into tab-separated text.
 */
#include "game/app/screen_layout.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/director.h"
#include "engine/scene/button.h"
#include "engine/scene/label.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/scroll_view.h"
#include "engine/scene/sprite.h"
#include "game/play/spot_diff.h"
#include "game/screens/main_screen.h"
#include "game/state/persisted_keys.h"

namespace screen_layout {
namespace {

// Boxes that only touch do not overlap: 0 to 10 against 10 to 20 gives x0 = x1 = 10, so the result
// is false and `out` is left alone. `out` may be the same object as `a`, as in shown(), because
// all edges are read before it is written.
bool intersect(const eng::Rect& a, const eng::Rect& b, eng::Rect& out) {
    const float x0 = std::max(a.minX(), b.minX()), x1 = std::min(a.maxX(), b.maxX());
    const float y0 = std::max(a.minY(), b.minY()), y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0) return false;
    out = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

// Shared edges count as covered, so a node exactly the size of the screen covers it.
bool covers(const eng::Rect& outer, const eng::Rect& inner) {
    return outer.minX() <= inner.minX() && outer.minY() <= inner.minY() &&
           outer.maxX() >= inner.maxX() && outer.maxY() >= inner.maxY();
}

class Walk {
public:
    Walk() {
        const eng::Director& director = eng::Director::get();
        const eng::Size layout = director.winSize();
        screen_ = {0, 0, layout.width, layout.height};
        toWindow_ = director.layoutToWindow();
    }

    // Whether `node` shows, at least in part; `box` is its box (layout space) cut only by the
    // scroll views it lies in, so a control half off the screen is reported as it stands.
    bool shown(const eng::Node& node, eng::Rect& box) const {
        if (!node.isEffectivelyVisible()) return false;
        eng::Rect visible = node.worldBoundingBox();
        for (const eng::Node* p = node.parent(); p; p = p->parent()) {
            if (dynamic_cast<const eng::ScrollView*>(p) &&
                !intersect(visible, p->worldBoundingBox(), visible))
                return false;
        }
        // The screen only decides yes or no; its cut is thrown away. On a 768 wide layout, a
        // control at x = 700 that is 100 wide overlaps by 68 and is still reported 100 wide.
        eng::Rect onScreen;
        if (!intersect(visible, screen_, onScreen)) return false;
        box = visible;
        return true;
    }

    void add(const char* kind, std::string name, const eng::Node& node) {
        eng::Rect box;
        if (!shown(node, box)) return;
        out.push_back({kind, std::move(name), eng::transformRect(box, toWindow_)});
    }

    // Goes depth first, each node before its children. A hidden or zero-scaled node ends its whole
    // branch, so an unseen popup cannot erase the controls beneath it.
    void controls(const eng::Node& node) {
        if (!node.isVisible() || node.scaleX() == 0.0f || node.scaleY() == 0.0f) return;
        std::string name;
        bool control = false;
        if (const auto* item = dynamic_cast<const eng::MenuItem*>(&node)) {
            // An item counts as a control only while it is enabled and its direct parent is an
            // enabled Menu.
            const auto* menu = dynamic_cast<const eng::Menu*>(item->parent());
            control = item->isEnabled() && menu && menu->isEnabled();
            if (const auto* image = dynamic_cast<const eng::MenuItemImage*>(item)) {
                name = image->normalImage();
            } else {
                // With several labels the last one's text wins; with none the name stays empty.
                for (const eng::Node* child : item->children())
                    if (const auto* caption = dynamic_cast<const eng::Label*>(child))
                        name = caption->string();
            }
        } else if (const auto* button = dynamic_cast<const eng::Button*>(&node)) {
            control = button->isEnabled();
            name = button->normalImage();
        }
        // A backdrop that takes every tap (a popup's dim layer, a dialog's) is no control of
        // its own, and what lies beneath it takes no tap either.
        const bool takesEveryTap =
            control || (node.fillsBeside() && !node.eventListeners().empty());
        // A control that itself covers the screen erases the earlier ones and is not listed
        // either.
        if (takesEveryTap && covers(node.worldBoundingBox(), screen_)) {
            std::erase_if(out, [](const Entry& e) { return e.kind == "control"; });
        } else if (control) {
            add("control", name, node);
        }
        // The children come after the erasing, so a popup's own buttons stay in the list.
        for (const eng::Node* child : node.children()) controls(*child);
    }

    // These entries are not of kind "control", so they are listed even when a popup covers the
    // play scene.
    void play(const Spot_Diff& scene) {
        if (const eng::Label* hints = scene.hintLabel()) add("counter", keys::kHints, *hints);
        for (const eng::Node* child : scene.children())
            if (const auto* sprite = dynamic_cast<const eng::Sprite*>(child);
                sprite && sprite->file() == "WrongSpotBG.webp")
                add("counter", sprite->file(), *sprite);
        if (const eng::Label* lives = scene.livesLabel()) add("counter", keys::kLives, *lives);
        for (int k = 1; k <= Spot_Diff::kObjectCount; ++k)
            if (const eng::Sprite* icon = scene.trayIcon(k)) add("tray", icon->file(), *icon);
        for (int k = 1; k <= Spot_Diff::kObjectCount; ++k) {
            // A missing object, or one whose tag is no longer kUnfoundTag, is left out.
            const eng::Sprite* object = scene.object(k);
            if (object && object->tag() == Spot_Diff::kUnfoundTag)
                add("object", object->file(), *object);
        }
    }

    std::vector<Entry> out;

private:
    eng::Rect screen_;
    eng::Affine toWindow_;
};

}  // namespace

std::vector<Entry> running() {
    eng::Director& director = eng::Director::get();
    Walk walk;
    const eng::Scene* scene = director.runningScene();
    const eng::Node* layer =
        scene && !scene->children().empty() ? scene->children().front() : nullptr;
    // The main menu's Play is a picture its layer listens for.
    if (const auto* menu = dynamic_cast<const Main_Screen*>(layer); menu && menu->playButton())
        walk.add("control", menu->playButton()->file(), *menu->playButton());
    // Runs after Play was added by hand, so that a popup over the menu erases Play too.
    if (scene) walk.controls(*scene);
    // Visited after the scene, so a covering node here also clears the scene's controls.
    if (const eng::Node* top = director.notificationNode()) walk.controls(*top);
    if (const auto* play = dynamic_cast<const Spot_Diff*>(layer)) walk.play(*play);
    return walk.out;
}

// One line per entry: kind, name, left, lowest y, width and height, with one decimal each. A width
// of 118 is written as 118.0; an empty list gives an empty string.
std::string format(const std::vector<Entry>& entries) {
    std::string text;
    for (const Entry& e : entries) {
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, "\t%.1f\t%.1f\t%.1f\t%.1f\n",
                      static_cast<double>(e.box.minX()), static_cast<double>(e.box.minY()),
                      static_cast<double>(e.box.size.width),
                      static_cast<double>(e.box.size.height));
        text += e.kind + "\t" + e.name + numbers;
    }
    return text;
}

}  // namespace screen_layout
