// The host activity's seven native callbacks as plain functions: android/ exports them under
// the names the JVM looks for, and the desktop and browser stand-ins call them directly. The
// host calls them on a thread of its own.
#pragma once

struct SkipLevelRequest;

namespace host_callbacks {

// callCppMethod: a rewarded video was watched to the end; pays what was asked for (lives, hints
// or a skipped level). The store is written on the calling thread; a paid skip then goes to the
// handler set below, which changes the scene on the main thread.
void rewardedVideoWatched();
// AppRated: the player rated the game.
void appRated();
// IsBannerAdLoaded, TimerStart, KeybackCalled, LevelScreenCalled, NextLevelCalled: accepted;
// nothing in the game depends on them.
void bannerAdLoaded();
void timerStarted();
void keybackCalled();
void levelScreenCalled();
void nextLevelCalled();

// What a paid skip does next (the app's level change); nothing until it is set.
using SkipPaidHandler = void (*)(const SkipLevelRequest& asked);
void setSkipPaidHandler(SkipPaidHandler handler);

}  // namespace host_callbacks
