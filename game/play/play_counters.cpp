/*
 * Shows the stored hint and life counts in the play scene and spends them. The store holds the
 * real numbers: each operation reads them afresh through usableCount, and the labels only mirror
 * them. addHintLabel must come before useHint, and addLives before takeLife, because the spending
 * methods write to their label without a null check. A spent count is stored and flushed before
 * its label changes.
 */
#include "game/play/play_counters.h"

#include <cstdio>
#include <string>

#include "engine/core/services.h"
#include "engine/scene/label.h"
#include "engine/scene/node.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/sprite.h"
#include "engine/store/key_value_store.h"
#include "game/state/counts.h"
#include "game/state/persisted_keys.h"
#include "game/state/sound.h"

namespace {

constexpr const char* kFont = "Marker Felt.ttf";
constexpr eng::Color3B kCounterBlue{0, 0, 255};

std::string countText(int count) {
    char text[24];
    // The longest int takes 11 characters, so with the space and the terminator at most 13 of the
    // 24 bytes are used.
    std::snprintf(text, sizeof text, "%d ", count);
    return text;
}

}  // namespace

void PlayCounters::addHintLabel(eng::Node& owner, eng::Vec2 hintAt, int z) {
    auto hints = eng::Label::createWithTTF(countText(0), kFont, 40);
    hints->setTextColor(kCounterBlue);
    hints->setPosition(hintAt);
    hint_label = owner.addChild(std::move(hints), z);
    showCount(hint_label, usableCount(eng::store().getInt(keys::kHints, 0)));
}

void PlayCounters::addLives(eng::Node& owner, eng::Vec2 plateAt, eng::Vec2 livesAt, int z) {
    auto plate = eng::Sprite::create("WrongSpotBG.webp");
    plate->setPosition(plateAt);
    lives_plate = owner.addChild(std::move(plate), z);

    auto lives = eng::Label::createWithTTF(countText(0), kFont, 40);
    lives->setTextColor(kCounterBlue);
    lives->setPosition(livesAt);
    lives_label = owner.addChild(std::move(lives), z);
    showCount(lives_label, usableCount(eng::store().getInt(keys::kLives, 0)));
}

void PlayCounters::showCount(eng::Label* label, int count) {
    if (!label) return;
    // Counts from kInfiniteCount upward show the infinity sign, at twice the size of 40 the labels
    // are created with.
    if (count >= kInfiniteCount) {
        label->setString("\u221e");
        label->setFontSize(80);
    } else {
        label->setString(countText(count));
    }
}

// Spends one hint on the first object, in array order, that still carries unfoundTag. Every entry
// of objects must be set, since the search reads the tags without a null check.
PlayCounters::Hint PlayCounters::useHint(const std::array<eng::Sprite*, kObjectCount>& objects,
                                         int unfoundTag, eng::Node& container) {
    const int hints = usableCount(eng::store().getInt(keys::kHints, 0));
    if (hints <= 0) return Hint::NoneLeft;
    // Counted from 1, so 0 can mean none. If only the third and fifth objects are unfound, target
    // is 3 and the effect goes into hint_effect[2].
    int target = 0;
    for (int i = 1; i <= kObjectCount; ++i) {
        if (objects[i - 1]->tag() == unfoundTag) {
            target = i;
            break;
        }
    }
    // Leaves before anything is spent, so no hint is lost when there is nothing to point at.
    if (target == 0) return Hint::NoTarget;

    sound::playAlways("Tap.mp3");
    eng::store().setInt(keys::kHints, hints - 1);
    eng::store().flush();
    hint_label->setString(countText(hints - 1));

    auto effect = eng::ParticleSystem::create("Tool_Completion.plist");
    // The hint is already paid for here, so a missing effect still counts as given.
    if (!effect) return Hint::Given;
    effect->setScale(1.0f, 1.0f);
    // The object's position is used unconverted, so container must share the coordinate space of
    // the objects' parent.
    effect->setPosition(objects[target - 1]->position());
    effect->setDuration(1.0f);
    hint_effect[target - 1] = container.addChild(std::move(effect), 10000);
    return Hint::Given;
}

// At 0 lives it returns false and neither plays the sound nor writes to the store.
bool PlayCounters::takeLife() {
    const int lives = usableCount(eng::store().getInt(keys::kLives, 0));
    if (lives <= 0) return false;
    sound::playIfOn("Tap.mp3");
    eng::store().setInt(keys::kLives, lives - 1);
    eng::store().flush();
    lives_label->setString(countText(lives - 1));
    return true;
}

bool PlayCounters::covers(eng::Vec2 point) const {
    for (const eng::Node* n :
         {static_cast<const eng::Node*>(hint_label), static_cast<const eng::Node*>(lives_plate),
          static_cast<const eng::Node*>(lives_label)}) {
        // Counters that were not added or are not visible cover nothing. The point must be in the
        // coordinates of the node the counters were added to.
        if (n && n->isEffectivelyVisible() && n->boundingBox().contains(point)) return true;
    }
    return false;
}

// Redraws from the store after the counts were changed elsewhere; a scene that added only one of
// the labels may call it too.
void PlayCounters::refresh() {
    if (hint_label) showCount(hint_label, usableCount(eng::store().getInt(keys::kHints, 0)));
    if (lives_label) showCount(lives_label, usableCount(eng::store().getInt(keys::kLives, 0)));
}
