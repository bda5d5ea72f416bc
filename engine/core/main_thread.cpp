/*
 * Keeps one mutex-guarded list that posting threads append to and the frame empties by swapping it
 * out whole.
 */
#include "engine/core/main_thread.h"

#include <mutex>
#include <utility>
#include <vector>

namespace eng {
namespace {

struct PostedQueue {
    std::mutex mutex;
    std::vector<std::function<void()>> functions;
};

PostedQueue& queue() {
    static PostedQueue q;
    return q;
}

}  // namespace

void postToMainThread(std::function<void()> fn) {
    if (!fn) return;
    PostedQueue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.functions.push_back(std::move(fn));
}

namespace detail {

void runPostedFunctions() {
    std::vector<std::function<void()>> batch;
    {
        PostedQueue& q = queue();
        std::lock_guard<std::mutex> lock(q.mutex);
        // Swapping lets the functions run unlocked: one that posts again would otherwise deadlock
        // on this mutex.
        batch.swap(q.functions);
    }
    for (auto& fn : batch) fn();
}

void discardPostedFunctions() {
    // Declared outside the locked block, so captured state is destroyed after the mutex is
    // released.
    std::vector<std::function<void()>> dropped;
    {
        PostedQueue& q = queue();
        std::lock_guard<std::mutex> lock(q.mutex);
        dropped.swap(q.functions);
    }
}

}  // namespace detail
}  // namespace eng
