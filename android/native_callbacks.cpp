// The host activity's native methods under the JVM's names for them, each forwarding to the
// game's plain entry point. Each takes the environment and the class reference, ignores both and
// returns nothing. The names stay exactly: the activity's Java side declares them.
#include "game/host/host_callbacks.h"

// Exported from the shared core whatever the visibility the rest is built with.
#define VELMORA_NATIVE_EXPORT extern "C" __attribute__((visibility("default")))

VELMORA_NATIVE_EXPORT void Java_com_velmora_plumbrook_AppActivity_callCppMethod(void*, void*) {
    host_callbacks::rewardedVideoWatched();
}
VELMORA_NATIVE_EXPORT void Java_com_velmora_plumbrook_AppActivity_AppRated(void*, void*) {
    host_callbacks::appRated();
}
VELMORA_NATIVE_EXPORT void Java_com_velmora_plumbrook_AppActivity_IsBannerAdLoaded(void*, void*) {
    host_callbacks::bannerAdLoaded();
}
VELMORA_NATIVE_EXPORT void Java_com_velmora_plumbrook_AppActivity_TimerStart(void*, void*) {
    host_callbacks::timerStarted();
}
VELMORA_NATIVE_EXPORT void Java_com_velmora_plumbrook_AppActivity_KeybackCalled(void*, void*) {
    host_callbacks::keybackCalled();
}
VELMORA_NATIVE_EXPORT void Java_com_velmora_plumbrook_AppActivity_LevelScreenCalled(void*, void*) {
    host_callbacks::levelScreenCalled();
}
VELMORA_NATIVE_EXPORT void Java_com_velmora_plumbrook_AppActivity_NextLevelCalled(void*, void*) {
    host_callbacks::nextLevelCalled();
}
