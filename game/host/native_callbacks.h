// The native methods of the host activity class, exported under the platform's naming for them.
// The host calls them on a thread of its own; each takes the environment and the class or object
// reference, ignores both and returns nothing.
#pragma once

// Exported from the shared core whatever the visibility the rest is built with.
#define VELMORA_NATIVE_EXPORT __attribute__((visibility("default")))

extern "C" {

// A rewarded video was watched to the end: pay what was asked for (lives, hints or a skipped
// level). The store is written on the calling thread; only the scene change goes to the main
// thread.
VELMORA_NATIVE_EXPORT void Java_com_velmora_plumbrook_AppActivity_callCppMethod(void* env,
                                                                                void* clazz);
// The player rated the game: "Rate_Once" becomes true.
VELMORA_NATIVE_EXPORT void Java_com_velmora_plumbrook_AppActivity_AppRated(void* env, void* clazz);
// Accepted; nothing in the game depends on them.
VELMORA_NATIVE_EXPORT void Java_com_velmora_plumbrook_AppActivity_IsBannerAdLoaded(void* env,
                                                                                   void* clazz);
VELMORA_NATIVE_EXPORT void Java_com_velmora_plumbrook_AppActivity_TimerStart(void* env,
                                                                             void* clazz);
VELMORA_NATIVE_EXPORT void Java_com_velmora_plumbrook_AppActivity_KeybackCalled(void* env,
                                                                                void* clazz);
VELMORA_NATIVE_EXPORT void Java_com_velmora_plumbrook_AppActivity_LevelScreenCalled(void* env,
                                                                                    void* clazz);
VELMORA_NATIVE_EXPORT void Java_com_velmora_plumbrook_AppActivity_NextLevelCalled(void* env,
                                                                                  void* clazz);
}
