#include "engine/core/services.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "engine/audio/recording_audio.h"
#include "engine/host/host_bridge.h"
#include "engine/store/key_value_store.h"

namespace eng {
namespace {

// One service: an owner plus an atomic pointer, so reads on any thread need no lock and the
// default is made once even when two threads ask first.
template <class T>
class Slot {
public:
    template <class MakeDefault>
    T& get(MakeDefault makeDefault) {
        if (T* p = current_.load(std::memory_order_acquire)) return *p;
        std::lock_guard<std::mutex> lock(mutex_);
        if (!owner_) {
            owner_ = makeDefault();
            current_.store(owner_.get(), std::memory_order_release);
        }
        return *owner_;
    }

    void set(std::unique_ptr<T> value) {
        std::unique_ptr<T> old;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            old = std::exchange(owner_, std::move(value));
            current_.store(owner_.get(), std::memory_order_release);
        }
        // `old` goes here, outside the lock: a store's destructor may write to stderr.
    }

private:
    std::mutex mutex_;
    std::unique_ptr<T> owner_;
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

}  // namespace

KeyValueStore& store() {
    return storeSlot().get([] { return KeyValueStore::openInMemory(); });
}

AudioEngine& audio() {
    return audioSlot().get(
        [] { return std::unique_ptr<AudioEngine>(std::make_unique<RecordingAudio>()); });
}

HostBridge& hostBridge() {
    return bridgeSlot().get([] { return std::make_unique<HostBridge>(); });
}

void setStore(std::unique_ptr<KeyValueStore> store) { storeSlot().set(std::move(store)); }
void setAudio(std::unique_ptr<AudioEngine> audio) { audioSlot().set(std::move(audio)); }
void setHostBridge(std::unique_ptr<HostBridge> bridge) { bridgeSlot().set(std::move(bridge)); }

void resetServices() {
    setStore(nullptr);
    setAudio(nullptr);
    setHostBridge(nullptr);
}

}  // namespace eng
