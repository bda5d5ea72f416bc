// The scene change after a level skipped by a rewarded video. Called from any thread (the
// settlement runs on the host's); the timer and the replacement run on the main thread.
#include "engine/core/director.h"
#include "engine/core/main_thread.h"
#include "engine/core/scheduler.h"
#include "engine/scene/layer.h"
#include "game/app/navigation.h"
#include "game/state/shared_state.h"

namespace {
constexpr const char* kReplaceKey = "ReplaceSpotDiffKey";
}  // namespace

void nav::toLevelAfterSkip(const SkipLevelRequest& asked) {
    eng::postToMainThread([asked] {
        eng::Scheduler& scheduler = eng::Director::get().scheduler();
        scheduler.schedule(
            [asked](float) {
                eng::Director::get().scheduler().unschedule(kReplaceKey,
                                                            eng::Scheduler::globalTarget());
                if (playingSceneSerial != asked.scene) return;
                Level_no = asked.level + 1;
                nav::toLevel();
            },
            eng::Scheduler::globalTarget(), 0.0f, 0, 1.0f, false, kReplaceKey);
    });
}
