// ActionManager: steps every running action once a frame (frame step 4), in the order the
// actions were started. Actions are owned by their node; the manager only keeps the order.
#pragma once

#include <cstdint>
#include <vector>

namespace eng {

class Action;
class Node;

class ActionManager {
public:
    void add(Node* target, Action* action);
    void remove(Action* action);
    void removeAllForTarget(Node* target);
    void update(float dt);

private:
    struct Entry {
        Node* target;
        Action* action;
    };
    std::vector<Entry> entries_;
    bool updating_ = false;
};

}  // namespace eng
