// Threads for work the frame does not wait for first (picture decodes, store checkpoints).
#pragma once

#include <functional>
#include <optional>
#include <thread>

namespace eng {

enum class ThreadPriority {
    Normal,  // the frame may wait for it (a decode it needs)
    Low,     // nobody waits for it: on a busy or single core the frame comes first
};

// A started thread, or nothing when this build or system cannot start one (a web build without
// threads, or the system refused): the caller then does the work on its own thread.
std::optional<std::thread> startBackgroundThread(std::function<void()> body,
                                                 ThreadPriority priority);

}  // namespace eng
