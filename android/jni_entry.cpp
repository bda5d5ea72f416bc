/*
 * Connects the process's JVM to the engine's host bridge while the library loads, keeping the
 * resulting JNI host in one process-wide slot that later runs read back.
 */
#include "android/jni_entry.h"

#include <utility>

#include "engine/backend/jni/jni_host.h"
#include "engine/base/log.h"
#include "engine/core/services.h"
#include "engine/host/host_bridge.h"
#include "game/host/host_methods.h"

namespace velmora_android {
namespace {

// Empty until onLoad fills it.
std::shared_ptr<eng::jni::JniHost>& held() {
    static std::shared_ptr<eng::jni::JniHost> host;
    return host;
}

}  // namespace

jint onLoad(JavaVM* vm) {
    JNIEnv* env = nullptr;
    // JNI_ERR makes the JVM refuse the library, so the load fails in Java.
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    eng::holdStoreWorkUntilSet();
    held() = eng::jni::JniHost::create(vm, env, host_methods::kHostClass);
    // Without the class the core still runs; every host call is skipped.
    if (held()) eng::hostBridge().setResolver(held());
    return JNI_VERSION_1_6;
}

std::shared_ptr<eng::jni::JniHost> jniHost() { return held(); }

}  // namespace velmora_android

extern "C" __attribute__((visibility("default"))) jint JNI_OnLoad(JavaVM* vm, void*) {
    return velmora_android::onLoad(vm);
}
