// Threads for work the frame does not wait for first (picture decodes, store checkpoints): they
// run below the main thread's priority, so that on a busy or single core the frame comes first.
#pragma once

#include <functional>
#include <optional>
#include <thread>

namespace eng {

// A started thread, or nothing when this build or system cannot start one (a web build without
// threads, or the system refused): the caller then does the work on its own thread.
std::optional<std::thread> startBackgroundThread(std::function<void()> body);

}  // namespace eng
