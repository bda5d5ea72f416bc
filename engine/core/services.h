// The process-wide services the game reaches: the store, the audio engine and the host bridge.
// Until something is set, each is a default: an in-memory store, a SilentAudio and an empty
// HostBridge. Reading them from any thread is safe.
//
// Replacing one lets go of the old object. A reference from store(), audio() or hostBridge() is
// for the thread that replaces them (the main thread: start, a second start, tests), used within
// one task. Another thread (the host's callbacks) holds the store through sharedStore(): the old
// store then lives, and commits, until the last holder lets go.
#pragma once

#include <functional>
#include <memory>

namespace eng {

class AudioEngine;
class HostBridge;
class KeyValueStore;

KeyValueStore& store();
// The current store, kept alive for as long as the caller holds it.
std::shared_ptr<KeyValueStore> sharedStore();
AudioEngine& audio();
HostBridge& hostBridge();

// Passing nullptr puts the default back.
void setStore(std::unique_ptr<KeyValueStore> store);
void setAudio(std::unique_ptr<AudioEngine> audio);
void setHostBridge(std::unique_ptr<HostBridge> bridge);
// A phone's host may call in as soon as the core is loaded, before the app has opened its store
// (or between two runs in one process). From holdStoreWorkUntilSet until the next setStore with
// a store, runWithStore does not run `work` but counts the call against `settle`, so what is
// held is a count per settle function however many calls come. Each `settle` then runs once
// with its count, on the thread of that setStore, right after the store is installed, under the
// hold's lock: a callback that comes meanwhile waits and never overtakes what was kept, and
// nothing lands in a throwaway store. `settle` must not call runWithStore.
// Not held (the default), the work runs at once.
void holdStoreWorkUntilSet();
void runWithStore(void (*work)(), void (*settle)(int kept));

// Destroys all three (the store without flushing), drops held store work and goes back to the
// defaults.
void resetServices();

}  // namespace eng
