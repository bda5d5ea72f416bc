#include "engine/actions/action_manager.h"

#include <algorithm>

#include "engine/actions/action.h"
#include "engine/scene/node.h"

namespace eng {

namespace {
// Frame number 0 never runs, so "added outside any frame" never matches a running frame.
constexpr std::uint64_t kOutsideFrame = 0;
}  // namespace

ActionManager::ActionManager() = default;
ActionManager::~ActionManager() = default;

void ActionManager::add(Node* target, Action* action) {
    entries_.push_back({target, action, inFrame_ ? frame_ : kOutsideFrame});
}

void ActionManager::remove(Action* action) {
    for (Entry& e : entries_) {
        if (e.action == action) {
            // Marked, not erased: update() may be walking the list right now.
            e.action = nullptr;
            ++removed_;
            return;
        }
    }
}

void ActionManager::removeAllForTarget(Node* target) {
    for (Entry& e : entries_) {
        if (e.target == target && e.action) {
            e.action = nullptr;
            ++removed_;
        }
    }
}

void ActionManager::beginFrame(std::uint64_t frame) {
    frame_ = frame;
    inFrame_ = true;
}

void ActionManager::endFrame() { inFrame_ = false; }

void ActionManager::retire(std::unique_ptr<Action> action) {
    if (updating_) {
        retired_.push_back(std::move(action));
    }
    // Otherwise it goes here and now.
}

void ActionManager::update(float dt) {
    updating_ = true;
    // Actions started by the ones stepped here wait for the next frame.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Entry e = entries_[i];
        if (!e.action) continue;
        if (inFrame_ && e.addedInFrame == frame_) continue;
        if (!e.target->isRunning()) continue;
        e.action->step(dt);
        // The step may have stopped it (or every action of its node).
        if (entries_[i].action != e.action || !e.action->isDone()) continue;
        entries_[i].action = nullptr;
        ++removed_;
        e.action->stop();
        e.target->releaseAction(e.action);
    }
    if (removed_ > 0) {
        std::erase_if(entries_, [](const Entry& e) { return e.action == nullptr; });
        removed_ = 0;
    }
    retired_.clear();
    updating_ = false;
}

}  // namespace eng
