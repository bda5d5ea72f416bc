// The process-wide services the game reaches: the store, the audio engine and the host bridge.
// Until something is set, each is a default: an in-memory store, a RecordingAudio and an empty
// HostBridge. The app or the test driver sets them before any other thread starts (the host's
// thread then only uses them); replacing one destroys the old object, so nothing may still be
// using it. Reading them from any thread is safe.
#pragma once

#include <functional>
#include <memory>

namespace eng {

class AudioEngine;
class HostBridge;
class KeyValueStore;

KeyValueStore& store();
AudioEngine& audio();
HostBridge& hostBridge();

// Passing nullptr puts the default back.
void setStore(std::unique_ptr<KeyValueStore> store);
void setAudio(std::unique_ptr<AudioEngine> audio);
void setHostBridge(std::unique_ptr<HostBridge> bridge);
// A phone's host may call in as soon as the core is loaded, before the app has opened its store:
// while held, work given to runWithStore waits (in order) and runs on the thread of the next
// setStore with a store, right after it is installed, so nothing lands in a throwaway store.
// Not held (the default), the work runs at once.
void holdStoreWorkUntilSet();
void runWithStore(std::function<void()> work);

// Destroys all three (the store without flushing), drops held store work and goes back to the
// defaults.
void resetServices();

}  // namespace eng
