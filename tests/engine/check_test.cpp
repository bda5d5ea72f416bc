// Programmer errors are loud: each misuse warns with what was wrong and falls back safely, and a
// validation build aborts at the faulty call.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/actions/action.h"
#include "engine/base/check.h"
#include "engine/core/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"
#include "engine_fixture.h"

namespace eng {
namespace {

class CheckTest : public testing::EngineTest {};

struct Misuse {
    const char* name;
    const char* warning;
    // Makes the faulty call; returns whether the engine fell back safely.
    std::function<bool()> call;
};

TEST_F(CheckTest, EachProgrammerErrorWarnsAndFallsBackOrAbortsInAValidationBuild) {
    const Misuse cases[] = {
        {"a child that already has a parent", "already has a parent",
         [] {
             auto first = Node::create();
             auto second = Node::create();
             Node* child = first->addChild(Node::create());
             // The same node handed over again, as a faulty caller could.
             std::unique_ptr<Node> again(child);
             second->addChild(std::move(again));
             // Refused, and `first` still owns it.
             return child->parent() == first.get() && second->children().empty();
         }},
        {"running no action", "runAction of no action",
         [] {
             auto node = Node::create();
             return node->runAction(nullptr) == nullptr;
         }},
        {"replacing the scene with nothing", "replaceScene with no scene",
         [] {
             Scene* before = runScene();
             Director::get().replaceScene(nullptr);
             return Director::get().runningScene() == before;
         }},
        {"a 1-based accessor given 0", "index out of range",
         [] {
             Node node;
             std::array<Node*, 3> items{&node, &node, &node};
             return oneBased(items, 0) == nullptr && oneBased(items, 4) == nullptr &&
                    oneBased(items, 3) == &node;
         }},
    };
    for (const Misuse& m : cases) {
        SCOPED_TRACE(m.name);
        if (validationEnabled()) {
            GTEST_FLAG_SET(death_test_style, VELMORA_DEATH_TEST_STYLE);
            EXPECT_DEATH(m.call(), std::string("velmora: check: .*") + m.warning);
        } else {
            ::testing::internal::CaptureStderr();
            const bool safe = m.call();
            const std::string err = ::testing::internal::GetCapturedStderr();
            EXPECT_TRUE(safe);
            EXPECT_NE(err.find(std::string("velmora: check: ")), std::string::npos) << err;
            EXPECT_NE(err.find(m.warning), std::string::npos) << err;
        }
    }
}

}  // namespace
}  // namespace eng
