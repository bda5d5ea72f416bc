// Every test program runs on SDL's dummy video and audio drivers unless its run names others: a
// suite started from a desktop session opens no window and plays no sound. Set in the program
// rather than by ctest, whose test properties cannot carry two variables through test discovery.
#include <cstdlib>

namespace {

const bool kDummyDrivers = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

}  // namespace
