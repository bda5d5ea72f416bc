// The process-wide services the game reaches: the store, the audio engine and the host bridge.
// Until something is set, each is a default: an in-memory store, a RecordingAudio and an empty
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
// A phone's host may call in as soon as the core is loaded, before the app has opened its store:
// while held, work given to runWithStore waits (in order) and runs on the thread of the next
// setStore with a store, right after it is installed, so nothing lands in a throwaway store.
// Not held (the default), the work runs at once.
void holdStoreWorkUntilSet();
void runWithStore(std::function<void()> work);
// The same with a bounded hold: while held, `keep` runs instead of `work`, under the hold's lock,
// and only records what came (a count, a flag), so what is held does not grow with the calls;
// `settle` then runs once (however many calls kept) on the thread of the next setStore with a
// store, right after it is installed, under the same lock: a callback that comes meanwhile waits
// and never overtakes what was kept. `keep` and `settle` must not call back into this hold.
void runWithStore(void (*work)(), void (*keep)(), void (*settle)());

// Destroys all three (the store without flushing), drops held store work and goes back to the
// defaults.
void resetServices();

}  // namespace eng
