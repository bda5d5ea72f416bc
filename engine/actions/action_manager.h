// ActionManager: steps every running action once a frame (frame step 4), in the order the
// actions were started. Actions are owned by their node; the manager only keeps the order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace eng {

class Action;
class Node;

class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    void add(Node* target, Action* action);
    void remove(Action* action);
    void removeAllForTarget(Node* target);
    // Keeps a released action alive until the current update ends (it may be the one running).
    void retire(std::unique_ptr<Action> action);
    std::size_t size() const { return entries_.size() - removed_; }

private:
    friend class Director;
    // Frame step 4: steps every action whose node is running, except those added during the
    // current frame.
    void update(float dt);
    // Frame bracket: actions added between beginFrame and endFrame take their first step in the
    // next frame.
    void beginFrame(std::uint64_t frame);
    void endFrame();

    struct Entry {
        Node* target;
        Action* action;
        std::uint64_t addedInFrame;
    };
    std::vector<Entry> entries_;
    std::vector<std::unique_ptr<Action>> retired_;
    std::size_t removed_ = 0;
    std::uint64_t frame_ = 0;
    bool inFrame_ = false;
    bool updating_ = false;
};

}  // namespace eng
