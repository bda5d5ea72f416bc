#include "engine/core/services.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/backend/headless/silent_audio.h"
#include "engine/host/host_bridge.h"
#include "engine/store/key_value_store.h"

namespace eng {
namespace {

// One service: a shared owner plus an atomic pointer, so reads on any thread need no lock and the
// default is made once even when two threads ask first. Replacing the service lets go of the
// old one; whoever still holds it (shared()) keeps it alive until done.
template <class T>
class Slot {
public:
    template <class MakeDefault>
    T& get(MakeDefault makeDefault) {
        if (T* p = current_.load(std::memory_order_acquire)) return *p;
        std::lock_guard<std::mutex> lock(mutex_);
        makeIfMissing(makeDefault);
        return *owner_;
    }

    template <class MakeDefault>
    std::shared_ptr<T> shared(MakeDefault makeDefault) {
        std::lock_guard<std::mutex> lock(mutex_);
        makeIfMissing(makeDefault);
        return owner_;
    }

    void set(std::unique_ptr<T> value) {
        std::shared_ptr<T> old;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            old = std::exchange(owner_, std::shared_ptr<T>(std::move(value)));
            current_.store(owner_.get(), std::memory_order_release);
        }
        // `old` goes here, outside the lock (a store's destructor commits and may warn), unless
        // someone still holds it.
    }

private:
    template <class MakeDefault>
    void makeIfMissing(MakeDefault makeDefault) {
        if (owner_) return;
        owner_ = makeDefault();
        current_.store(owner_.get(), std::memory_order_release);
    }

    std::mutex mutex_;
    std::shared_ptr<T> owner_;
    std::atomic<T*> current_{nullptr};
};

Slot<KeyValueStore>& storeSlot() {
    static Slot<KeyValueStore> s;
    return s;
}
Slot<AudioEngine>& audioSlot() {
    static Slot<AudioEngine> s;
    return s;
}
Slot<HostBridge>& bridgeSlot() {
    static Slot<HostBridge> s;
    return s;
}

struct HeldWork {
    std::mutex mutex;
    bool holding = false;
    // Kept calls: each settle function with how many calls it stands for, in the order they
    // first came.
    std::vector<std::pair<void (*)(int), int>> kept;
};

HeldWork& heldWork() {
    static HeldWork h;
    return h;
}

}  // namespace

KeyValueStore& store() {
    return storeSlot().get([] { return KeyValueStore::openInMemory(); });
}

std::shared_ptr<KeyValueStore> sharedStore() {
    return storeSlot().shared([] { return KeyValueStore::openInMemory(); });
}

AudioEngine& audio() {
    return audioSlot().get(
        [] { return std::unique_ptr<AudioEngine>(std::make_unique<SilentAudio>()); });
}

HostBridge& hostBridge() {
    return bridgeSlot().get([] { return std::make_unique<HostBridge>(); });
}

void setStore(std::unique_ptr<KeyValueStore> store) {
    const bool real = store != nullptr;
    storeSlot().set(std::move(store));
    if (!real) return;
    {
        // Under the lock: a callback that comes meanwhile waits, and never overtakes what was
        // kept.
        std::lock_guard<std::mutex> lock(heldWork().mutex);
        std::vector<std::pair<void (*)(int), int>> kept;
        kept.swap(heldWork().kept);
        heldWork().holding = false;
        for (const auto& [settle, calls] : kept) settle(calls);
    }
}

void holdStoreWorkUntilSet() {
    std::lock_guard<std::mutex> lock(heldWork().mutex);
    heldWork().holding = true;
}

void runWithStore(void (*work)(), void (*settle)(int kept)) {
    {
        std::lock_guard<std::mutex> lock(heldWork().mutex);
        if (heldWork().holding) {
            auto& kept = heldWork().kept;
            auto it = std::find_if(kept.begin(), kept.end(),
                                   [settle](const auto& k) { return k.first == settle; });
            if (it == kept.end())
                kept.emplace_back(settle, 1);
            else if (it->second < INT_MAX)
                ++it->second;
            return;
        }
    }
    work();
}

void setAudio(std::unique_ptr<AudioEngine> audio) { audioSlot().set(std::move(audio)); }
void setHostBridge(std::unique_ptr<HostBridge> bridge) { bridgeSlot().set(std::move(bridge)); }

void resetServices() {
    {
        std::lock_guard<std::mutex> lock(heldWork().mutex);
        heldWork().holding = false;
        heldWork().kept.clear();
    }
    setStore(nullptr);
    setAudio(nullptr);
    setHostBridge(nullptr);
}

}  // namespace eng
