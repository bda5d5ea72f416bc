// Handing work to the main thread. Any thread may post; the functions run on the main thread at
// step 2 of the next frame, in posting order. Posting needs no director, so a host thread never
// creates one.
#pragma once

#include <functional>

namespace eng {

void postToMainThread(std::function<void()> fn);

namespace detail {
// Frame step 2 (the director): runs what was posted before this call; functions they post run in
// the next frame.
void runPostedFunctions();
// Drops everything posted (the director's reset, between tests).
void discardPostedFunctions();
}  // namespace detail

}  // namespace eng
